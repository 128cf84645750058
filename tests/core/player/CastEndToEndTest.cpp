// The viewer casts from the default control layer on the simulated platform, with touches
// only: the output button opens the chooser, its Chromecast icon the modal dialog; picking the
// receiver hands the session over and the player shows where it plays; stopping the cast from
// the dialog brings playback back to the device.
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/controllayers/ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"
#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/CastControllerParts.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::PlayerTest;

namespace {

class CastEndToEndTest : public PlayerTest {
protected:
    CastEndToEndTest() {
        ZelChromeCast::setupChromeCast("APP");
        tv = sim.cast().addDevice("tv", "Living room");
        platform::av::SimMediaScript script;
        script.duration = 100.0;
        backend->script(std::string(streamUrl) + "?dw=600", script);
        sim.runUntilIdle();
    }
    ~CastEndToEndTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
    }

    template <class T> static std::shared_ptr<T> firstLayer(ZelPlayer& player, ZelLayerType type) {
        auto views = ZelPlayerTestPeer::layerManager(player)->layers(type);
        return views ? std::dynamic_pointer_cast<T>(views->front()) : nullptr;
    }
    std::shared_ptr<ZelChromeCastDefaultDialogController> presentedDialog() const {
        return std::dynamic_pointer_cast<ZelChromeCastDefaultDialogController>(
            host->presentedViewController());
    }

    TouchSimulator touch;
    std::shared_ptr<platform::cast::SimReceiver> tv;
};

} // namespace

TEST_F(CastEndToEndTest, CastFromTheControlsAndStopFromTheDialog) {
    auto player = inlinePlayer(vodConfig());
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    const auto session = ZelPlayerTestPeer::mediaSession(*player);
    const auto local = session->selectedSessionController();
    auto controls =
        firstLayer<ZelPlayerControlLayerDefault>(*player, ZelLayerType::defaultControlLayer);
    ASSERT_TRUE(controls);

    // The output button fades the controls out and opens the chooser above them.
    touch.tap(*controls->externalChannelsButton());
    sim.advance(1.0);
    auto chooser = controls->playerChannelSelectionView();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(firstLayer<ZelPlayerControlLayerOverlayExternalPlaybackChannels>(
                  *player, ZelLayerType::customLayerAboveControls),
              chooser);
    ASSERT_TRUE(chooser->chromeCastView());

    // Its Chromecast icon presents the dialog, which lists the receiver.
    touch.tap(*chooser->chromeCastView()->actionButton());
    sim.advance(1.0);
    auto dialog = presentedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented);
    dialog->view()->layoutIfNeeded();
    const auto list = parts(*dialog).deviceCollectionView();
    ASSERT_EQ(list->numberOfItems(), 1u);
    auto cell = list->cellForItem(0);
    ASSERT_TRUE(cell);

    // Picking it closes the dialog and hands the session over to the receiver.
    touch.tap(*cell);
    sim.advance(1.0);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented);
    auto cast = std::dynamic_pointer_cast<ZelMediaSessionControllerChromeCast>(
        session->selectedSessionController());
    ASSERT_TRUE(cast);
    ASSERT_EQ(tv->loads.size(), 1u);
    ASSERT_TRUE(tv->status);
    EXPECT_EQ(tv->status->playerState, platform::cast::MediaPlayerState::playing);
    auto external =
        firstLayer<ZelPlayerExternalPlaybackLayer>(*player, ZelLayerType::externalPlayback);
    ASSERT_TRUE(external);
    EXPECT_NE(external->externalLabel()->text().value_or("").find("Living room"),
              std::string::npos);

    // Opened again, the dialog names the receiver and offers to stop; stopping ends the cast.
    touch.tap(*chooser->chromeCastView()->actionButton());
    sim.advance(1.0);
    dialog = presentedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(parts(*dialog).titleLabel()->text().value_or(""), "Living room");
    EXPECT_FALSE(parts(*dialog).endStreamButton()->isHidden());
    EXPECT_TRUE(parts(*dialog).deviceCollectionView()->isHidden());
    dialog->view()->layoutIfNeeded();
    touch.tap(*parts(*dialog).endStreamButton());
    sim.advance(1.0);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented);
    EXPECT_EQ(session->selectedSessionController(), local);
    EXPECT_FALSE(
        firstLayer<ZelPlayerExternalPlaybackLayer>(*player, ZelLayerType::externalPlayback));
    EXPECT_EQ(ZelChromeCastConnection::make()->castState(), ZelCastState::disconnected);
    EXPECT_TRUE(session->streamData()->isVideoPlaying()) << "playback goes on on the device";

    // The chooser closes back to the controls.
    touch.tap(*chooser->closeButton());
    sim.advance(1.0);
    EXPECT_FALSE(controls->playerChannelSelectionView());
    releaseAndSettle(player);
}

TEST_F(CastEndToEndTest, WithCastingDeniedTheOutputButtonOnlyOffersTheFeature) {
    auto config = vodConfig();
    ZelFeatureConfig features(std::vector<std::string>{"casting"});
    features.denyAccess(ZelFeatureType::casting);
    config->setFeatures(features);
    auto player = inlinePlayer(config);
    player->start();
    sim.advance(1.0);
    auto controls =
        firstLayer<ZelPlayerControlLayerDefault>(*player, ZelLayerType::defaultControlLayer);
    ASSERT_TRUE(controls);
    EXPECT_FALSE(ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::feature));
    touch.tap(*controls->externalChannelsButton());
    sim.advance(1.0);
    // The player answers the denial with its feature layer; no chooser, the controls stay.
    EXPECT_TRUE(ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::feature));
    EXPECT_FALSE(controls->playerChannelSelectionView());
    EXPECT_DOUBLE_EQ(controls->contentView()->alpha(), 1.0);
    releaseAndSettle(player);
}
