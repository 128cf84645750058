#include "DefaultControlLayerOf.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/controllayers/ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"
#include "zel/controls/PlayerFadingHandler.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlOverlayDefaultSettingsOverlay.hpp"
#include "zel/features/ZelFeatureLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel;
using namespace zel::platform;
using zel::test::PlayerTest;

namespace {

// The default control layer over a playing player, driven by the session's own signals.
class ControlLayerSignalsTest : public PlayerTest {
protected:
    std::shared_ptr<ZelPlayer> playing(std::shared_ptr<ZelPlayer> player) {
        player->start();
        sim.advance(1.0);
        player->play(); // an on-demand video waits in the preview
        sim.advance(2.0);
        return player;
    }
    static std::shared_ptr<ZelPlayerControlLayerDefault> layerOf(const ZelPlayer& player) {
        return test::defaultControlLayerOf(player);
    }
    static std::optional<std::string>
    selectedTrack(const ZelPlayerControlOverlayDefaultSettingsOverlay& o) {
        if (!o.audioTracks())
            return std::nullopt;
        for (const auto& track : *o.audioTracks())
            if (track.isSelected)
                return track.identifier;
        return std::string();
    }
    void scriptTwoAudioTracks(double duration = 600) {
        av::SimMediaScript script;
        script.duration = duration;
        script.audioOptions = {{"a1", "English", "English", "en"},
                               {"a2", "Deutsch", "Deutsch", "de"}};
        backend->script(std::string(streamUrl) + "?dw=600", script);
    }
};

} // namespace

// The promotion button shows while a premium feature is withheld, and its tap asks for the
// first withheld premium feature (a granted premium one is passed over): the player answers
// with the feature notice for exactly that feature.
TEST_F(ControlLayerSignalsTest, PromotionTapAsksForTheFirstWithheldPremiumFeature) {
    struct Case {
        const char* name;
        std::vector<std::string> premium;
        std::vector<ZelFeatureType> denied;
        std::optional<ZelFeatureType> asked; // none: the button stays hidden
    } cases[] = {
        {"nothing withheld", {"hd", "dvr"}, {}, std::nullopt},
        {"dvr withheld, hd granted", {"hd", "dvr"}, {ZelFeatureType::dvr}, ZelFeatureType::dvr},
        {"casting and dvr withheld",
         {"dvr", "casting"},
         {ZelFeatureType::casting, ZelFeatureType::dvr},
         ZelFeatureType::dvr},
        {"casting withheld", {"hd", "casting"}, {ZelFeatureType::casting}, ZelFeatureType::casting},
        {"withheld but not premium", {"hd"}, {ZelFeatureType::dvr}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = vodConfig(true, false);
        ZelFeatureConfig features(c.premium);
        for (auto type : c.denied)
            features.denyAccess(type);
        config->setFeatures(features);
        auto player = playing(inlinePlayer(config));
        auto layer = layerOf(*player);
        ASSERT_TRUE(layer);
        EXPECT_EQ(!layer->promotionButton()->isHidden(), c.asked.has_value());
        ASSERT_FALSE(ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::feature));

        layer->promotionButton()->sendActions(ui::touchUpInside);
        sim.advance(0.5);
        auto notices = ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::feature);
        if (!c.asked) {
            // A tap asks for hd, which the viewer has: no notice.
            EXPECT_FALSE(notices);
        } else {
            ASSERT_TRUE(notices && notices->size() == 1u);
            auto notice = std::dynamic_pointer_cast<ZelFeatureLayer>(notices->front());
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->feature(), c.asked);
        }
        releaseAndSettle(player);
    }
}

// While the player loads (a stall) the play/pause toggle is hidden; it comes back with the
// picture.
TEST_F(ControlLayerSignalsTest, LoadingHidesThePlayPauseToggleUntilThePictureMovesAgain) {
    av::SimMediaScript script;
    script.duration = 600;
    script.stalls = {{5.0, 3.0}};
    backend->script(std::string(streamUrl) + "?dw=600", script);
    auto player = playing(inlinePlayer(vodConfig(true, false)));
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    auto data = ZelPlayerTestPeer::mediaSession(*player)->streamData();
    EXPECT_FALSE(layer->playPauseToggleButton()->isHidden());
    EXPECT_FALSE(data->isLoading());

    sim.advance(4.0); // the stall starts at 5 s of media
    ASSERT_TRUE(data->isLoading());
    EXPECT_TRUE(layer->playPauseToggleButton()->isHidden());
    sim.advance(4.0);
    ASSERT_FALSE(data->isLoading());
    EXPECT_FALSE(layer->playPauseToggleButton()->isHidden());
    releaseAndSettle(player);
}

// At the end of the video the faded controls come back and stay: no countdown, the toggle
// offers the replay.
TEST_F(ControlLayerSignalsTest, TheEndOfTheVideoBringsTheControlsBackForGood) {
    av::SimMediaScript script;
    script.duration = 12;
    backend->script(std::string(streamUrl) + "?dw=600", script);
    auto player = playing(inlinePlayer(vodConfig(true, false)));
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    sim.advance(6.0);
    ASSERT_EQ(layer->contentView()->alpha(), 0) << "faded while it played";

    sim.advance(6.0); // past the end
    EXPECT_EQ(layer->contentView()->alpha(), 1);
    EXPECT_FALSE(layer->fadingHandler()->timer());
    EXPECT_EQ(layer->playPauseToggleButton()->multiState(), ZelMultistateButtonState::videoEnded);
    sim.advance(10.0);
    EXPECT_EQ(layer->contentView()->alpha(), 1) << "and they stay";
    releaseAndSettle(player);
}

// The end alone brings the controls back: a channel may report it without pausing first. The
// local channel pauses as well, so the test above does not tell the two reactions apart.
TEST_F(ControlLayerSignalsTest, TheEndSignalAloneBringsTheControlsBack) {
    auto player = playing(inlinePlayer(vodConfig(true, false)));
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    sim.advance(6.0);
    ASSERT_EQ(layer->contentView()->alpha(), 0) << "faded while it played";
    ASSERT_TRUE(layer->fadingHandler()->timer());
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(session->streamData()->isVideoPlaying());
    layer->videoReachedEnd(*session);
    EXPECT_EQ(layer->contentView()->alpha(), 1);
    EXPECT_FALSE(layer->fadingHandler()->timer());
    sim.advance(10.0);
    EXPECT_EQ(layer->contentView()->alpha(), 1) << "and they stay";
    releaseAndSettle(player);
}

// An open settings overlay follows the session's audio tracks: picking another track there
// marks it selected in the list at once.
TEST_F(ControlLayerSignalsTest, AudioTracksRefreshAnOpenSettingsOverlay) {
    scriptTwoAudioTracks();
    auto player = playing(inlinePlayer(vodConfig(true, false)));
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    layer->settingsButton()->sendActions(ui::touchUpInside);
    sim.advance(1.0);
    auto overlay = layer->playerSettingsOverlay();
    ASSERT_TRUE(overlay);
    ASSERT_EQ(selectedTrack(*overlay), std::optional<std::string>("English"));

    const auto tracks = player->audioTracks();
    const auto german = std::find_if(tracks.begin(), tracks.end(),
                                     [](const auto& t) { return t.identifier == "Deutsch"; });
    ASSERT_NE(german, tracks.end());
    player->selectAudioTrack(*german);
    EXPECT_EQ(selectedTrack(*overlay), std::optional<std::string>("Deutsch"));
    ASSERT_TRUE(overlay->audioTracks());
    EXPECT_EQ(overlay->audioTracks()->size(), 2u);
    releaseAndSettle(player);
}

// A presentation player's dismiss layer makes way for an overlay (settings or output chooser)
// and comes back when the overlay closes.
TEST_F(ControlLayerSignalsTest, DismissLayerHidesUnderAnOverlayAndReturnsWhenItCloses) {
    scriptTwoAudioTracks();
    auto player = ZelPlayerBuilder::shared().createPresentationPlayer(
        vodConfig(true, false), host, ZelPlayerModeSettingsPresentation{}, rotation);
    player->add(observer);
    playing(player);
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    auto dismissLayers = ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::dismiss);
    ASSERT_TRUE(dismissLayers && dismissLayers->size() == 1u);
    auto dismiss = dismissLayers->front();
    ASSERT_FALSE(dismiss->isHidden());

    for (const char* which : {"settings", "channels"}) {
        SCOPED_TRACE(which);
        const bool settings = std::string(which) == "settings";
        (settings ? layer->settingsButton() : layer->externalChannelsButton())
            ->sendActions(ui::touchUpInside);
        sim.advance(2.0);
        std::shared_ptr<ZelPlayerControlLayerOverlay> overlay =
            settings ? std::static_pointer_cast<ZelPlayerControlLayerOverlay>(
                           layer->playerSettingsOverlay())
                     : std::static_pointer_cast<ZelPlayerControlLayerOverlay>(
                           layer->playerChannelSelectionView());
        ASSERT_TRUE(overlay);
        EXPECT_TRUE(dismiss->isHidden());
        EXPECT_EQ(dismiss->alpha(), 0);

        overlay->closeButton()->sendActions(ui::touchUpInside);
        sim.advance(2.0);
        EXPECT_FALSE(dismiss->isHidden());
        EXPECT_EQ(dismiss->alpha(), 1);
        EXPECT_FALSE(layer->playerSettingsOverlay());
        EXPECT_FALSE(layer->playerChannelSelectionView());
    }
    releaseAndSettle(player);
}
