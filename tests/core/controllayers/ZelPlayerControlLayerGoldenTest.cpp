/*
 * Compares the drawn player with stored pictures. Each test scripts a stream, starts it with a
 * simulated tap on the preview, and renders the view that contains the control layer while the
 * controls or the settings overlay are showing. One test goes through four sizes, live and on
 * demand; the other opens the settings overlay. The cases of the first test share one window and
 * container, so each has to undo its changes before the next begins.
 */
#include "DefaultControlLayerOf.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/controls/ZelPlayerControlOverlayDefaultSettingsOverlay.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/testing/component/ModeTestSupport.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include "../../ui/GoldenImage.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel;
using namespace zel::platform;
using zel::test::PlayerTest;

namespace {

// Portrait uses the fixture's window as it is and thumb only shrinks the container. Fullscreen and
// landscape both change the player mode, but landscape first moves the container to a host that
// stays upright.
enum class PlayerSize { portrait, fullscreen, landscape, thumb };

// The control layer as a viewer sees it: started from the preview by a tap, the controls shown,
// drawn with the picture and every layer of the player.
class ControlLayerGoldenTest : public PlayerTest {
protected:
    // The stream, the container's size and the host are all settled before the player is created.
    // The returned player has its controls on screen.
    std::shared_ptr<ZelPlayer> startByTouch(bool live, PlayerSize size) {
        av::SimMediaScript script;
        // NaN is the duration of a stream without an end. The configuration's isLivestream flag is
        // set separately below from the same argument, so that the two agree.
        script.duration = live ? NAN : 600;
        script.audioOptions = {{"a1", "English", "English", "en"},
                               {"a2", "Deutsch", "Deutsch", "de"}};
        backend->script(std::string(streamUrl) + "?dw=600", script);
        if (size == PlayerSize::thumb)
            container->setFrame({0, 0, 240, 135});
        if (size == PlayerSize::landscape) {
            // A portrait-only host: going full screen turns the device, and the player view
            // turns with it over the upright host.
            auto portraitOnly = platform::ui::ViewController::make<test::HostController>();
            // Adding the container here takes it out of its former host's view, as a view has one
            // superview at a time.
            portraitOnly->view()->addSubview(container);
            appWindow->setRootViewController(portraitOnly);
        }
        auto config = vodConfig(false);
        config->status()->isLivestream = live;
        auto player = inlinePlayer(config);
        player->start();
        sim.advance(1.0);
        ui::TouchSimulator(appWindow).tap(*container);
        // Playback gets two seconds after the tap, and the mode change adds one more. That stays
        // under the five seconds after which the controls would fade out of the picture.
        sim.advance(2.0);
        if (size == PlayerSize::fullscreen || size == PlayerSize::landscape) {
            // The fullscreen mode lays the controls out in their wide set.
            player->changePlayerMode(ZelPlayerModeState::fullscreen);
            sim.advance(1.0);
        }
        return player;
    }
    static std::shared_ptr<ZelPlayerControlLayerDefault> layerOf(const ZelPlayer& player) {
        return test::defaultControlLayerOf(player);
    }
    // The player's own view: the picture, the control layer and whatever lies above it.
    static ::testing::AssertionResult matches(const ZelPlayerControlLayerDefault& layer,
                                              const std::string& name) {
        auto playerView = layer.superview();
        if (!playerView)
            return ::testing::AssertionFailure() << "the layer is not shown";
        // Layout runs from the root of the view tree, so that pending size changes reach the
        // player's view before it is drawn.
        playerView->root()->layoutIfNeeded();
        return test::matchesGolden(ui::Renderer::render(*playerView, 1), name, 24);
    }
};

} // namespace

TEST_F(ControlLayerGoldenTest, ControlsShownInEachSizeLiveAndOnDemand) {
    struct Case {
        PlayerSize size;
        bool live;
        const char* name;
    } cases[] = {
        {PlayerSize::portrait, true, "zel-control-layer-portrait-live"},
        {PlayerSize::portrait, false, "zel-control-layer-portrait-vod"},
        {PlayerSize::fullscreen, true, "zel-control-layer-fullscreen-live"},
        {PlayerSize::fullscreen, false, "zel-control-layer-fullscreen-vod"},
        {PlayerSize::landscape, true, "zel-control-layer-landscape-live"},
        {PlayerSize::landscape, false, "zel-control-layer-landscape-vod"},
        {PlayerSize::thumb, true, "zel-control-layer-thumb-live"},
        {PlayerSize::thumb, false, "zel-control-layer-thumb-vod"},
    };
    // A missing layer is reported with EXPECT and then skipped, so the clean-up at the end of the
    // round still runs and the next case starts from the usual window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = startByTouch(c.live, c.size);
        auto layer = layerOf(*player);
        EXPECT_TRUE(layer);
        if (layer) {
            EXPECT_EQ(layer->contentView()->alpha(), 1);
            if (c.size == PlayerSize::landscape) {
                EXPECT_EQ(player->currentPlayerMode(), ZelPlayerModeState::fullscreen);
                EXPECT_EQ(platform::ui::Application::shared().statusBarOrientation(),
                          platform::ui::InterfaceOrientation::landscapeLeft);
                // The layer is wider than it is high, 667 x 375, although its host is upright,
                // which shows that the player's view has turned.
                EXPECT_NEAR(layer->bounds().width(), 667, 1e-6);
                EXPECT_NEAR(layer->bounds().height(), 375, 1e-6);
            }
            EXPECT_TRUE(matches(*layer, c.name));
        }
        // Full screen is left while the upright host is still the window's root, and the player is
        // released only after that change has had a second to finish.
        if (c.size == PlayerSize::landscape) {
            player->changePlayerMode(ZelPlayerModeState::inline_);
            sim.advance(1.0);
        }
        releaseAndSettle(player);
        // This undoes the thumb size. After a landscape case the container also goes back to the
        // fixture's own host, which then becomes the root again.
        container->setFrame({0, 0, 375, 211});
        if (appWindow->rootViewController() != host) {
            host->view()->addSubview(container);
            appWindow->setRootViewController(host);
        }
    }
}

TEST_F(ControlLayerGoldenTest, SettingsOverlayWithTwoAudioTracks) {
    auto player = startByTouch(false, PlayerSize::portrait);
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    // A real tap at the button's place is used instead of a sent action, so the button must also
    // be reachable on screen. The 1.5 s cover the fade of the controls before the overlay is
    // expected.
    ui::TouchSimulator(appWindow).tap(*layer->settingsButton());
    sim.advance(1.5);
    auto overlay = layer->playerSettingsOverlay();
    EXPECT_TRUE(overlay);
    if (overlay) {
        ASSERT_TRUE(overlay->audioTracks());
        EXPECT_EQ(overlay->audioTracks()->size(), 2u);
        EXPECT_TRUE(matches(*layer, "zel-control-layer-settings-overlay"));
    }
    releaseAndSettle(player);
}
