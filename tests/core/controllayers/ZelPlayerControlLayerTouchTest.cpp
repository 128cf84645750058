#include "zel/ZelPlayer.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/controls/ZelImageTextControl.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlOverlayDefaultSettingsOverlay.hpp"
#include "zel/controls/ZelPlayerSettingsOptionCollectionViewCell.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/platform/ui/CollectionView.hpp"
#include "zel/platform/ui/CollectionViewCell.hpp"
#include "zel/session/ZelMediaPlaybackChannel.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform;
using zel::test::PlayerTest;

namespace {

class ControlLayerTouchTest : public PlayerTest {
protected:
    std::shared_ptr<ZelPlayerControlLayerDefault> layerOf(const ZelPlayer& player) {
        auto views =
            ZelPlayerTestPeer::layerManager(player)->layers(ZelLayerType::defaultControlLayer);
        if (!views || views->empty())
            return nullptr;
        return std::dynamic_pointer_cast<ZelPlayerControlLayerDefault>(views->front());
    }
    // Between the two seek areas: a tap there reaches only the layer's own fading tap.
    void showControls(ZelPlayerControlLayerDefault& layer) {
        if (layer.contentView()->alpha() > 0)
            return;
        const auto b = layer.bounds();
        touches.tap(layer, ui::Point{b.midX(), b.minY() + 20});
        sim.advance(0.5);
    }
    double position(const ZelPlayer& player) {
        return ZelPlayerTestPeer::mediaSession(player)
            ->selectedSessionController()
            ->streamData()
            ->positionSeconds();
    }
    bool playing(const ZelPlayer& player) {
        return ZelPlayerTestPeer::mediaSession(player)
            ->selectedSessionController()
            ->streamData()
            ->isVideoPlaying();
    }

    ui::TouchSimulator touches{nullptr};
};

} // namespace

// A viewer with nothing but a finger: starts the video from the preview, pauses and resumes
// with the toggle, scrubs the progress slider, seeks with a tap on a seek control and a double
// tap on a seek area, and picks the second audio track in the settings overlay.
TEST_F(ControlLayerTouchTest, AViewerDrivesThePlayerByTouchesAlone) {
    av::SimMediaScript script;
    script.duration = 600;
    script.audioOptions = {{"a1", "English", "English", "en"}, {"a2", "Deutsch", "Deutsch", "de"}};
    backend->script(std::string(streamUrl) + "?dw=600", script);
    touches = ui::TouchSimulator(appWindow);
    auto player = inlinePlayer(vodConfig(false));
    player->start();
    sim.advance(1.0);
    ASSERT_FALSE(layerOf(*player)) << "waits in the preview";

    touches.tap(*container); // the preview's play button
    sim.advance(2.0);
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(playing(*player));
    appWindow->layoutIfNeeded();

    showControls(*layer);
    touches.tap(*layer->playPauseToggleButton());
    sim.advance(0.5);
    EXPECT_FALSE(playing(*player));
    EXPECT_EQ(layer->playPauseToggleButton()->multiState(), ZelMultistateButtonState::paused);
    const double pausedAt = position(*player);
    sim.advance(3.0);
    EXPECT_NEAR(position(*player), pausedAt, 1e-6);
    touches.tap(*layer->playPauseToggleButton());
    sim.advance(0.5);
    EXPECT_TRUE(playing(*player));
    EXPECT_EQ(layer->playPauseToggleButton()->multiState(), ZelMultistateButtonState::playing);

    // Scrub from the thumb to the middle of the track: half of ten minutes.
    showControls(*layer);
    auto slider = layer->progressSlider();
    const auto track = slider->trackRect(slider->bounds());
    const auto thumb = slider->thumbRect(slider->bounds(), track, slider->value());
    touches.drag(slider->convertTo(thumb.center(), appWindow.get()),
                 slider->convertTo(ui::Point{track.midX(), thumb.midY()}, appWindow.get()), 8);
    sim.advance(0.5);
    EXPECT_NEAR(position(*player), 300, 3);
    EXPECT_TRUE(playing(*player));

    // One tap on the forward control jumps the standard step and leaves the controls shown.
    showControls(*layer);
    double before = position(*player);
    touches.tap(*layer->seekForwardControl());
    sim.advance(1.0);
    EXPECT_NEAR(position(*player), before + 20 + 1.0, 0.5);
    EXPECT_EQ(layer->contentView()->alpha(), 1) << "the tap was the control's, not the fading's";

    // Once the controls have faded, a double tap on the back area jumps one step back.
    sim.advance(6.0);
    ASSERT_EQ(layer->contentView()->alpha(), 0);
    before = position(*player);
    const auto zone = layer->seekBackView();
    touches.multiTap(zone->convertTo(ui::Point{20, zone->bounds().midY()}, appWindow.get()), 2);
    sim.advance(1.0);
    EXPECT_NEAR(position(*player), before - 20 + 1.1, 0.5);
    EXPECT_EQ(layer->contentView()->alpha(), 0) << "the double tap did not toggle the controls";

    // The settings button opens the overlay; the second track's tag switches the audio.
    showControls(*layer);
    touches.tap(*layer->settingsButton());
    sim.advance(1.5);
    auto overlay = layer->playerSettingsOverlay();
    ASSERT_TRUE(overlay);
    appWindow->layoutIfNeeded();
    std::shared_ptr<ui::CollectionViewCell> german;
    for (const auto& cell : overlay->audioTrackSelectionView()->collectionView()->visibleCells())
        if (auto option =
                std::dynamic_pointer_cast<ZelPlayerSettingsOptionCollectionViewCell>(cell);
            option && option->nameLabel()->text().value_or("") == "Deutsch")
            german = cell;
    if (!german) {
        releaseAndSettle(player);
        FAIL() << "no tag for the second track";
    }
    touches.tap(*german);
    sim.advance(0.5);
    auto tracks = player->audioTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_FALSE(tracks[0].isSelected);
    EXPECT_TRUE(tracks[1].isSelected);
    EXPECT_EQ(layer->playerSettingsOverlay(), overlay) << "the overlay stays open";

    touches.tap(*overlay->closeButton());
    sim.advance(1.0);
    EXPECT_FALSE(layer->playerSettingsOverlay());
    EXPECT_EQ(layer->contentView()->alpha(), 1);
    EXPECT_TRUE(playing(*player));
    releaseAndSettle(player);
}
