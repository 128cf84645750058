/*
 * Exercises the inline player mode, which keeps the player view in a host container and moves it
 * to full screen and back, either by following the device or on request. A change runs in a fixed
 * order: with automatic landscape the interface turns first, then the observer hears "will", the
 * view is animated, and "did" follows. The tests step simulated time just past each stage and
 * check views, window levels and events. Device, application and windows are shared state, so each
 * mode is released and the device is often turned back before the next one starts.
 */
#include "zel/modes/ZelPlayerModeInline.hpp"
#include "zel/ZelLogger.hpp"
#include "zel/modes/ZelInlineAnimator.hpp"
#include "zel/modes/ZelPlayerModeInlineRotationRule.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/modes/ZelPlayerWindow.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/testing/component/ModeTestSupport.hpp"

using namespace zel;
using namespace zel::platform::ui;
using Events = std::vector<std::string>;

namespace {

// Stands in for a rule that the host owns. It always agrees, so it cannot influence a result; what
// matters is that the same object is still in the list after a mode has gone.
class AlwaysRule : public ZelPlayerRotationRule {
public:
    bool execute() override { return true; }
};

// Sets up a container of 375x211 in the host's view and a rotation object that outlives the modes.
// castRule is added first, so the rule of a mode ends up behind it.
class ZelPlayerModeInlineTest : public zel::test::ModeTest {
protected:
    ZelPlayerModeInlineTest() {
        container = View::create({0, 100, 375, 211});
        host->view()->addSubview(container);
        rotation->add(castRule);
    }

    /// Made as the player makes it: then observed, then told the master flag.
    std::shared_ptr<ZelPlayerModeInline> makeMode(bool autoLandscape = true, bool master = true) {
        // Creation already places the player view, before the observer is attached. Events
        // recorded by the observer therefore come from later changes alone.
        auto mode = ZelPlayerModeInline::create(
            playerView, ZelPlayerModeSettingsInline(autoLandscape, container, appWindow), rotation);
        mode->add(observer);
        mode->stateChangeAnimations.push_back(loggingAnimation());
        mode->isMaster(master);
        return mode;
    }

    ViewPtr container;
    ViewPtr playerView = View::create();
    std::shared_ptr<ZelPlayerRotation> rotation = ZelPlayerRotation::create();
    std::shared_ptr<ZelPlayerRotationRule> castRule = std::make_shared<AlwaysRule>();
};

} // namespace

TEST_F(ZelPlayerModeInlineTest, PlacesThePlayerViewIntoTheContainerAndAddsItsRule) {
    auto mode = makeMode();
    EXPECT_EQ(playerView->superview(), container);
    // The frame is in the container's coordinates, so its origin is 0,0 although the container
    // itself sits at y 100.
    EXPECT_EQ(playerView->frame(), Rect(0, 0, 375, 211));
    EXPECT_TRUE(appWindow->isKeyWindow());
    // One rule is castRule, the other was added by the mode.
    EXPECT_EQ(rotation->rules().size(), 2u);
    EXPECT_EQ(rotation->rules().back(), mode->inlineModeRotationRule());
    EXPECT_FALSE(mode->inlineModeRotationRule()->isAutoLandscapeFalseAndShouldAutorotateDisabled);
    EXPECT_TRUE(observer->events.empty()) << "presented before anyone observed";
    EXPECT_TRUE(sim.log().contains("Did finish presenting."));
    EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_);
    // A container is required: passing null makes creation throw instead of returning a mode that
    // has nowhere to go.
    EXPECT_THROW(ZelPlayerModeInline::create(
                     playerView, ZelPlayerModeSettingsInline(true, nullptr, appWindow), rotation),
                 std::invalid_argument);
    mode->release({});
}

TEST_F(ZelPlayerModeInlineTest, TurningTheDeviceMovesTheMasterFullscreenAndBack) {
    auto mode = makeMode();
    Device::current().turn(DeviceOrientation::landscapeLeft);
    ASSERT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeRight);
    EXPECT_FALSE(View::areAnimationsEnabled()) << "off while the interface turns";
    // 0.31 seconds takes the clock past the turn of the interface but not past the 0.5 second
    // animation, so "will" has been reported and "did" has not.
    sim.advance(0.31);
    EXPECT_EQ(observer->events, (Events{"willFullscreen"}));
    EXPECT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
    EXPECT_EQ(playerView->superview(), appWindow);
    // The host's window is raised above the status bar, and the animator's own window sits one
    // level higher, at 1001 against 1000.
    EXPECT_EQ(appWindow->windowLevel(), WindowLevel::statusBar + 1000);
    ASSERT_TRUE(mode->animator()->playerWindow);
    EXPECT_EQ(mode->animator()->playerWindow->windowLevel(), WindowLevel::statusBar + 1001);
    EXPECT_FALSE(mode->animator()->playerWindow->isHidden());
    sim.advance(0.5);
    EXPECT_EQ(observer->events, (Events{"willFullscreen", "didFullscreen"}));
    EXPECT_TRUE(View::areAnimationsEnabled());
    EXPECT_EQ(animationLog, (Events{"animate fullscreen 667x375 0.5", "completed fullscreen"}));
    // Device landscape left is interface landscape right: turned by +90° to stay upright.
    EXPECT_NEAR(playerView->transform().b, 1.0, 1e-9);
    // The portrait-only host's window stays upright, so the turned view is landscape-shaped.
    EXPECT_EQ(appWindow->bounds(), Rect(0, 0, 375, 667));
    // Bounds are measured before the transform. A view of 667x375 turned by 90 degrees covers the
    // upright window of 375x667 exactly.
    EXPECT_NEAR(playerView->bounds().width(), 667, 1e-9);
    EXPECT_NEAR(playerView->bounds().height(), 375, 1e-9);

    Device::current().turn(DeviceOrientation::portrait);
    sim.advance(0.31);
    EXPECT_EQ(observer->events.back(), "willInline");
    // The host's window drops to its normal level as the way back begins, not when the animation
    // ends.
    EXPECT_EQ(appWindow->windowLevel(), WindowLevel::normal);
    sim.advance(0.5);
    EXPECT_EQ(observer->events,
              (Events{"willFullscreen", "didFullscreen", "willInline", "didInline"}));
    EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_);
    EXPECT_EQ(playerView->superview(), container);
    EXPECT_EQ(playerView->frame(), Rect(0, 0, 375, 211));
    EXPECT_TRUE(playerView->transform().isIdentity());
    // The animator keeps its window for the next change and merely hides it.
    EXPECT_TRUE(mode->animator()->playerWindow->isHidden());
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_EQ(animationLog.back(), "completed inline");
    mode->release({});
}

TEST_F(ZelPlayerModeInlineTest, OnlyTheMasterWithAutomaticLandscapeFollowsTheDevice) {
    struct Case {
        const char* name;
        bool autoLandscape;
        bool master;
        bool hostPortraitOnly;
        ApplicationState appState;
    } cases[] = {
        {"not master", true, false, true, ApplicationState::active},
        {"automatic landscape off", false, true, true, ApplicationState::active},
        {"host rotates itself", true, true, false, ApplicationState::active},
        {"in the background", true, true, true, ApplicationState::background},
    };
    for (const auto& c : cases) {
        host->mask = c.hostPortraitOnly ? maskPortrait : maskAllButUpsideDown;
        auto mode = makeMode(c.autoLandscape, c.master);
        Application::shared().setState(c.appState);
        Device::current().turn(DeviceOrientation::landscapeLeft);
        sim.advance(1.0);
        EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_) << c.name;
        EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait)
            << c.name;
        EXPECT_TRUE(observer->events.empty()) << c.name;
        // The mode is released before the state and the device are restored; otherwise it could
        // react to the turn back and disturb the next row.
        mode->release({});
        Application::shared().setState(ApplicationState::active);
        Device::current().turn(DeviceOrientation::portrait);
    }
}

TEST_F(ZelPlayerModeInlineTest, RequestsWithoutAutomaticLandscapeChangeWithoutRotation) {
    auto mode = makeMode(false);
    mode->receivedFullscreenChangeRequest(std::nullopt);
    mode->receivedFullscreenChangeRequest(std::nullopt); // ignored: a change is under way
    // No interface turn comes first here, so 0.51 seconds is enough for the 0.5 second animation.
    sim.advance(0.51);
    EXPECT_EQ(observer->events, (Events{"willFullscreen", "didFullscreen"}));
    // The view fills the upright window without a transform, although the animation was announced
    // with the landscape size of 667x375.
    EXPECT_EQ(playerView->frame(), appWindow->bounds());
    EXPECT_TRUE(playerView->transform().isIdentity());
    EXPECT_EQ(animationLog.front(), "animate fullscreen 667x375 0.5");
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::portrait);

    // No longer master: it may still go back inline, but not full-screen again.
    mode->isMaster(false);
    mode->receivedFullscreenChangeRequest(std::nullopt);
    sim.advance(0.51);
    EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_);
    EXPECT_EQ(playerView->superview(), container);
    // Emptying the record makes the check below cover the last request alone, the one that a mode
    // without the master flag must ignore.
    observer->events.clear();
    mode->receivedFullscreenChangeRequest(std::nullopt);
    sim.advance(0.51);
    EXPECT_TRUE(observer->events.empty());
    mode->release({});
}

TEST_F(ZelPlayerModeInlineTest, RequestsWithAutomaticLandscapeTurnTheDevice) {
    auto mode = makeMode();
    // Without an orientation the request acts as a toggle. The status bar is portrait, so the mode
    // picks its preferred landscape and turns the device; the change itself then follows from that
    // turn.
    mode->receivedFullscreenChangeRequest(std::nullopt);
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::landscapeRight)
        << "preferred landscape is interface landscape left";
    // 0.81 seconds spans both stages: the turn of about 0.3 seconds and the animation of 0.5.
    sim.advance(0.81);
    EXPECT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
    EXPECT_EQ(mode->preferredLandscape(), InterfaceOrientation::landscapeLeft);

    mode->receivedFullscreenChangeRequest(std::nullopt); // the status bar is landscape now
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::portrait);
    sim.advance(0.81);
    EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_);
    EXPECT_EQ(observer->events,
              (Events{"willFullscreen", "didFullscreen", "willInline", "didInline"}));

    // Called as the player's mode change does it: an explicit orientation.
    mode->receivedFullscreenChangeRequest(InterfaceOrientation::landscapeRight);
    // An explicit orientation overrides the preferred one. Interface landscape right means device
    // landscape left, since the two are mirrored.
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::landscapeLeft);
    sim.advance(0.81);
    EXPECT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
    mode->release({});
}

TEST_F(ZelPlayerModeInlineTest, ReleaseRemovesItsRuleAndLeavesNothingBehind) {
    // Weak pointers show whether anything still holds the mode or its rule once the local variable
    // is gone. A forgotten callback or registration that owned them would keep them from expiring.
    std::weak_ptr<ZelPlayerModeInline> weak;
    std::weak_ptr<ZelPlayerModeInlineRotationRule> weakRule;
    {
        auto mode = makeMode();
        weak = mode;
        weakRule = mode->inlineModeRotationRule();
        // Released while the interface turns: the coordinator's completion comes afterwards.
        Device::current().turn(DeviceOrientation::landscapeLeft);
        bool completed = false;
        // The completion runs inside the call, without waiting for the interface to finish
        // turning.
        mode->release([&] { completed = true; });
        EXPECT_TRUE(completed) << "at once";
    }
    // Long enough for the callbacks of the interrupted turn to run. They must cope with a mode
    // that was already released.
    sim.advance(2.0);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weakRule.expired());
    EXPECT_EQ(rotation->rules(), std::vector<ZelPlayerRotation::RulePtr>{castRule})
        << "the shared rule stays, once";
    EXPECT_FALSE(playerView->superview());
    EXPECT_TRUE(View::areAnimationsEnabled());
    EXPECT_EQ(Application::shared().windows().size(), 1u) << "only the host's window";
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
    // The message is required only when the logger's threshold lets info through, so the test does
    // not depend on the level in force.
    EXPECT_TRUE(sim.log().contains("Release Player Mode Inline") ||
                !ZelLogger::sharedInstance().shouldWrite(ZelLogType::info));

    // A second player with the same rotation object adds one rule of its own.
    auto second = makeMode();
    EXPECT_EQ(rotation->rules().size(), 2u);
    second->release({});
}

// A player released while full screen must not leave the host's window raised above the status
// bar: the raised window would decide every later rotation, and its portrait-only controller
// would keep the next player from ever turning to full screen.
TEST_F(ZelPlayerModeInlineTest, ReleasedWhileFullscreenTheHostWindowGetsItsLevelBack) {
    // Full screen is reached in two ways, with and without turning the device, and release has to
    // undo the raised window after either.
    for (bool autoLandscape : {true, false}) {
        SCOPED_TRACE(autoLandscape ? "turned by the device" : "asked without rotation");
        auto mode = makeMode(autoLandscape);
        mode->receivedFullscreenChangeRequest(InterfaceOrientation::landscapeLeft);
        sim.advance(1.0);
        ASSERT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
        ASSERT_EQ(appWindow->windowLevel(), ZelInlineAnimator::raisedWindowLevel);
        mode->release({});
        // Checked without advancing the clock: the level must be back by the time release returns.
        EXPECT_EQ(appWindow->windowLevel(), WindowLevel::normal);
        Device::current().turn(DeviceOrientation::portrait);
        sim.advance(1.0);
        ASSERT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait);

        // A second mode in the same window shows that the first left nothing that blocks rotation.
        // It has automatic landscape in both rounds, because it must react to the device.
        auto next = makeMode();
        Device::current().turn(DeviceOrientation::landscapeLeft);
        sim.advance(1.0);
        EXPECT_EQ(next->state(), ZelPlayerModeState::fullscreen);
        next->release({});
        Device::current().turn(DeviceOrientation::portrait);
        sim.advance(1.0);
        observer->events.clear();
        animationLog.clear();
    }
}

TEST_F(ZelPlayerModeInlineTest, SuspendDropsTheWindowAndResumeFollowsATurnMissedMeanwhile) {
    auto mode = makeMode();
    mode->suspend();
    // Suspending gives up the animator's window altogether, whereas going back inline just hides
    // it. Code that uses playerWindow must expect null in between.
    EXPECT_FALSE(mode->animator()->playerWindow);
    // The host's window decides alone now and stays in portrait.
    Device::current().turn(DeviceOrientation::landscapeLeft);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait);
    // Resume makes a new window; the interface is still portrait, so nothing changes.
    mode->resume();
    ASSERT_TRUE(mode->animator()->playerWindow);
    sim.advance(1.0);
    EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_);
    mode->release({});
}

// A host that tears the player down the moment it hears that a change begins.
TEST_F(ZelPlayerModeInlineTest, ReleasedWhileAChangeIsAnnouncedTheChangeStops) {
    // Releases the mode from inside its own "will" callback, while the mode is still in the middle
    // of starting the change. The mode therefore has to check after notifying whether it may go
    // on. didChanges counts the changes that still ran to their end.
    class ReleasingObserver : public ZelPlayerModeObserver {
    public:
        void willChangeToFullscreen(ZelPlayerMode& mode) override { release(mode, "full"); }
        void willChangeToInline(ZelPlayerMode& mode) override { release(mode, "inline"); }
        void didChangeToFullscreen(ZelPlayerMode&) override { ++didChanges; }
        void didChangeToInline(ZelPlayerMode&) override { ++didChanges; }
        void release(ZelPlayerMode& mode, const char* change) {
            // releaseOn is a std::string, so this compares text and not pointers. It starts empty
            // and matches neither name, which keeps the observer passive until a test sets it.
            if (change == releaseOn)
                mode.release({});
        }
        std::string releaseOn;
        int didChanges = 0;
    };
    struct Case {
        const char* name;
        bool autoLandscape;
        bool toFullscreen;
    };
    for (const auto& c :
         {Case{"turned to full-screen", true, true}, Case{"asked for full-screen", false, true},
          Case{"turned back inline", true, false}, Case{"asked back inline", false, false}}) {
        SCOPED_TRACE(c.name);
        auto releasing = std::make_shared<ReleasingObserver>();
        auto mode = makeMode(c.autoLandscape);
        mode->add(releasing);
        auto goFullscreen = [&] {
            if (c.autoLandscape)
                Device::current().turn(DeviceOrientation::landscapeLeft);
            else
                mode->receivedFullscreenChangeRequest(std::nullopt);
        };
        // To test the way back, the mode first goes to full screen undisturbed. That finished
        // change is the one counted in didChanges below.
        if (!c.toFullscreen) {
            goFullscreen();
            sim.advance(1.0);
            ASSERT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
        }
        // Armed only now, so that the preparation above cannot trigger the release.
        releasing->releaseOn = c.toFullscreen ? "full" : "inline";
        if (c.toFullscreen)
            goFullscreen();
        else if (c.autoLandscape)
            Device::current().turn(DeviceOrientation::portrait);
        else
            mode->receivedFullscreenChangeRequest(std::nullopt);
        // Two seconds exceed the turn and the animation together, so a change that had wrongly
        // continued would have shown its effects by now.
        sim.advance(2.0);

        EXPECT_FALSE(playerView->superview());
        EXPECT_EQ(appWindow->windowLevel(), WindowLevel::normal);
        EXPECT_TRUE(View::areAnimationsEnabled());
        EXPECT_EQ(releasing->didChanges, c.toFullscreen ? 0 : 1) << "no change finishes";
        EXPECT_EQ(Application::shared().windows().size(), 1u);
        EXPECT_EQ(sim.loop().pendingCount(), 0u);
        // Rows with automatic landscape leave the device turned. It goes back to portrait, with
        // time to settle, so the next row starts from the same position.
        Device::current().turn(DeviceOrientation::portrait);
        sim.advance(1.0);
    }
}
