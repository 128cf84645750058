/*
 * Tests the mode that presents the player in a window of its own above the host's. On a phone,
 * creation starts a chain: the application window fades out, the device is turned away and back to
 * the wanted orientation, and the player fades in before the observer hears that presenting has
 * finished. Release runs the other way and calls its completion after a fade. The tests stop the
 * clock inside or just after these stages, including when the turn cannot happen or the mode is
 * released halfway. Animations are switched off globally during the turn, so many of them check
 * that the switch comes back on.
 */
#include "zel/modes/ZelPlayerModePresentation.hpp"
#include "zel/ZelLogger.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/testing/component/ModeTestSupport.hpp"

using namespace zel;
using namespace zel::platform::ui;
using Events = std::vector<std::string>;

namespace {

class ZelPlayerModePresentationTest : public zel::test::ModeTest {
protected:
    std::shared_ptr<ZelPlayerModePresentation>
    makeMode(ZelPlayerModeSettingsPresentation settings = {}) {
        // Creating the mode already starts the presentation, but its finish comes later on the
        // simulated clock. An observer added right after creation therefore still hears
        // didFinishPresenting.
        auto mode = ZelPlayerModePresentation::create(playerView, nullptr, settings);
        mode->add(observer);
        mode->stateChangeAnimations.push_back(loggingAnimation());
        return mode;
    }
    double playerAlpha(const std::shared_ptr<ZelPlayerModePresentation>& mode) const {
        return mode->playerController()->view()->alpha();
    }

    ViewPtr playerView = View::create();
};

} // namespace

TEST_F(ZelPlayerModePresentationTest,
       PresentsInItsOwnWindowAfterTheTurnToThePresentationOrientation) {
    // Records the raw value of each orientation the device takes. The callback refers to this
    // local vector, so the observer has to be removed before the test ends.
    std::vector<int> deviceWrites;
    auto handle = platform::NotificationCenter::defaultCenter().addObserver(
        Device::orientationDidChangeNotification, nullptr,
        [&](const auto&) { deviceWrites.push_back(int(Device::current().orientation())); });
    auto mode = makeMode();
    ASSERT_TRUE(mode->playerWindow());
    EXPECT_FALSE(mode->playerWindow()->isHidden());
    EXPECT_EQ(appWindow->windowLevel(), WindowLevel::statusBar + 1000);
    EXPECT_EQ(mode->playerWindow()->windowLevel(), WindowLevel::statusBar + 1001);
    // The player is in place from the start but invisible until the turn is over.
    EXPECT_EQ(playerAlpha(mode), 0);
    EXPECT_TRUE(mode->isPresenting());

    // Just past the 0.2 second fade of the application window, which is hidden from then on.
    sim.advance(0.21);
    EXPECT_TRUE(appWindow->isHidden());
    EXPECT_EQ(deviceWrites, (std::vector<int>{4, 1})) << "away to landscape, back to portrait";
    EXPECT_TRUE(observer->events.empty());
    // The turn takes about 0.3 seconds and the player's fade a little under 0.34, so the whole
    // presentation ends roughly 0.85 seconds after creation.
    sim.advance(0.3 + 0.34);
    EXPECT_EQ(observer->events, (Events{"didFinishPresenting"}));
    EXPECT_EQ(playerAlpha(mode), 1);
    EXPECT_FALSE(mode->isPresenting());
    EXPECT_TRUE(View::areAnimationsEnabled());
    EXPECT_EQ(mode->state(), ZelPlayerModeState::inline_);
    // The frame is set by layout, which is forced here so that the check does not read an old
    // size.
    mode->playerWindow()->layoutIfNeeded();
    EXPECT_EQ(playerView->frame(), Rect(0, 0, 375, 667));
    platform::NotificationCenter::defaultCenter().removeObserver(handle);
    mode->release({});
    // Release finishes with a fade, so the clock moves on before the fixture is taken down.
    sim.advance(1);
}

TEST_F(ZelPlayerModePresentationTest, RotationsWhilePresentedReportTheFiveEventsInOrder) {
    auto mode = makeMode();
    sim.advance(1.0);
    Device::current().turn(DeviceOrientation::landscapeLeft);
    // Reported during the turn itself: no time has passed since the device moved, and the state
    // has already changed too.
    EXPECT_EQ(observer->events.back(), "willFullscreen");
    EXPECT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
    // Just past the 0.4 second animation, so "did" arrives before the device is turned back.
    sim.advance(0.41);
    Device::current().turn(DeviceOrientation::portrait);
    sim.advance(0.41);
    EXPECT_EQ(observer->events, (Events{"didFinishPresenting", "willFullscreen", "didFullscreen",
                                        "willInline", "didInline"}));
    EXPECT_EQ(animationLog, (Events{"animate fullscreen 667x375 0.4", "completed fullscreen",
                                    "animate inline 375x667 0.4", "completed inline"}));
    mode->playerWindow()->layoutIfNeeded();
    EXPECT_EQ(playerView->frame(), Rect(0, 0, 375, 667));
    mode->release({});
    sim.advance(1);
}

TEST_F(ZelPlayerModePresentationTest, DismissesWithTheFadeAndLeavesNothingBehind) {
    std::weak_ptr<ZelPlayerModePresentation> weak;
    bool released = false;
    {
        auto mode = makeMode();
        weak = mode;
        sim.advance(1.0);
        mode->release([&] { released = true; });
        // The host gets its window back as soon as release is called: visible, opaque and key,
        // while the player is still fading out above it.
        EXPECT_FALSE(appWindow->isHidden());
        EXPECT_EQ(appWindow->alpha(), 1);
        EXPECT_TRUE(appWindow->isKeyWindow());
    }
    // The two steps bracket the fade: after 0.32 seconds the completion has not run, after 0.34 it
    // has. The local pointer is already gone by then, so the completion must not depend on the
    // caller keeping the mode alive.
    sim.advance(0.32);
    EXPECT_FALSE(released);
    sim.advance(0.02);
    EXPECT_TRUE(released);
    EXPECT_EQ(appWindow->windowLevel(), WindowLevel::normal);
    EXPECT_FALSE(playerView->superview());
    sim.advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(Application::shared().windows().size(), 1u);
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
    EXPECT_TRUE(sim.log().contains("Release Player Mode Presentation") ||
                !ZelLogger::sharedInstance().shouldWrite(ZelLogType::info));
}

TEST_F(ZelPlayerModePresentationTest, APresentationWithoutAUsableTurnFinishesAfterTheTimeout) {
    // The application allows portrait only: the turn away to landscape never happens, so no
    // turn back reaches the mode either.
    Application::shared().declaredInterfaceOrientations = maskPortrait;
    auto mode = makeMode();
    // The mode waits one second for the turn, counted from the end of the 0.2 second fade. At 1.19
    // seconds it is still waiting, with animations switched off.
    sim.advance(0.2 + 0.99);
    EXPECT_TRUE(observer->events.empty());
    EXPECT_FALSE(View::areAnimationsEnabled());
    // The first 0.02 seconds carry the clock over the limit at 1.2, the other 0.34 cover the fade
    // of the player.
    sim.advance(0.02 + 0.34);
    EXPECT_EQ(observer->events, (Events{"didFinishPresenting"}));
    EXPECT_EQ(playerAlpha(mode), 1);
    EXPECT_TRUE(View::areAnimationsEnabled());
    mode->release({});
    sim.advance(1);
}

TEST_F(ZelPlayerModePresentationTest, ADelegateThatRefusesTheTargetGetsThePlayerAtOnce) {
    auto delegate = std::make_shared<zel::test::ApplicationDelegateStub>();
    // The delegate permits landscape alone, while the presentation wants portrait. The mode does
    // not wait for a turn that will be refused, so the player is fully visible right after the
    // first fade.
    delegate->mask = maskLandscape;
    Application::shared().setDelegate(delegate);
    auto mode = makeMode();
    sim.advance(0.21);
    EXPECT_EQ(observer->events, (Events{"didFinishPresenting"}));
    EXPECT_EQ(playerAlpha(mode), 1) << "no fade";
    EXPECT_TRUE(View::areAnimationsEnabled());
    // Runs beyond the one second limit to show that no timer is left that would report the finish
    // a second time.
    sim.advance(2);
    EXPECT_EQ(observer->events.size(), 1u);
    mode->release({});
    sim.advance(1);
}

TEST_F(ZelPlayerModePresentationTest, ReleaseWhilePresentingRestoresTheAnimationSwitch) {
    Application::shared().declaredInterfaceOrientations = maskPortrait;
    bool released = false;
    {
        auto mode = makeMode();
        // Half a second falls after the first fade and before the limit at 1.2 seconds, so the
        // mode is waiting for a turn and has animations switched off.
        sim.advance(0.5);
        ASSERT_FALSE(View::areAnimationsEnabled());
        mode->release([&] { released = true; });
        // The switch applies to the host's views as well, so release turns it on at once instead
        // of leaving it to the pending timeout.
        EXPECT_TRUE(View::areAnimationsEnabled());
    }
    sim.advance(2);
    EXPECT_TRUE(released);
    EXPECT_TRUE(observer->events.empty());
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
}

TEST_F(ZelPlayerModePresentationTest, AReleaseDuringTheFadesOfThePresentationEndsIt) {
    struct Case {
        const char* name;
        double releaseAt;
    };
    // While the application window fades out; while the player view fades in.
    for (const auto& c : {Case{"application window fading", 0.1}, Case{"player fading", 0.6}}) {
        // 0.1 lies inside the first fade of 0.2 seconds. 0.6 lies after the fade and the turn, at
        // about 0.5, and before the player is fully visible.
        SCOPED_TRACE(c.name);
        observer->events.clear();
        std::vector<int> deviceWrites;
        auto handle = platform::NotificationCenter::defaultCenter().addObserver(
            Device::orientationDidChangeNotification, nullptr,
            [&](const auto&) { deviceWrites.push_back(int(Device::current().orientation())); });
        bool released = false;
        {
            auto mode = makeMode();
            sim.advance(c.releaseAt);
            // By 0.6 seconds the presentation has already turned the device twice. Clearing the
            // record leaves only turns made after the release to be counted.
            deviceWrites.clear();
            mode->release([&] { released = true; });
        }
        sim.advance(3);
        platform::NotificationCenter::defaultCenter().removeObserver(handle);
        EXPECT_TRUE(released);
        EXPECT_TRUE(observer->events.empty()) << "a released presentation never finishes";
        EXPECT_TRUE(deviceWrites.empty()) << "the device is not turned after the release";
        // The release at 0.1 interrupts a fade that would end by hiding this window, so that
        // ending must not take effect afterwards.
        EXPECT_FALSE(appWindow->isHidden());
        EXPECT_EQ(appWindow->alpha(), 1);
        EXPECT_EQ(appWindow->windowLevel(), WindowLevel::normal);
        EXPECT_TRUE(View::areAnimationsEnabled());
        EXPECT_EQ(Application::shared().windows().size(), 1u);
        EXPECT_EQ(sim.loop().pendingCount(), 0u);
        Device::current().turn(DeviceOrientation::portrait);
    }
}

TEST_F(ZelPlayerModePresentationTest, StartOrientationAndMaskDecideWhereThePlayerShows) {
    // Start in landscape: the presentation reports full-screen while it runs.
    auto mode = makeMode({maskLandscape, InterfaceOrientation::landscapeLeft});
    // The state follows from the start orientation and is right from creation, before the device
    // has turned.
    EXPECT_EQ(mode->state(), ZelPlayerModeState::fullscreen);
    sim.advance(1.0);
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::landscapeRight);
    EXPECT_EQ(observer->events, (Events{"didFinishPresenting"}));
    EXPECT_EQ(mode->state(), ZelPlayerModeState::fullscreen);

    // Portrait is outside the mask now: a request for it does nothing.
    mode->receivedFullscreenChangeRequest(std::nullopt);
    // From landscape a request without an orientation means portrait. The mask excludes it, so the
    // device stays where it is.
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::landscapeRight);
    mode->receivedFullscreenChangeRequest(InterfaceOrientation::landscapeRight);
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::landscapeLeft);
    sim.advance(0.5);
    // Going from one landscape to the other is also reported as a change to full screen.
    EXPECT_EQ(observer->events.back(), "didFullscreen");
    mode->release({});
    sim.advance(1);
}

TEST_F(ZelPlayerModePresentationTest, OnATabletThePlayerFadesInWithoutTurningTheDevice) {
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
    auto mode = makeMode();
    sim.advance(0.21);
    // On a tablet the application window stays in place with alpha 0 instead of being hidden.
    EXPECT_FALSE(appWindow->isHidden());
    EXPECT_EQ(appWindow->alpha(), 0);
    // With no turn to wait for, the player's fade follows directly, and presenting ends about 0.3
    // seconds sooner than on a phone.
    sim.advance(0.34);
    EXPECT_EQ(observer->events, (Events{"didFinishPresenting"}));
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::portrait);
    mode->release({});
    sim.advance(1);
}

TEST_F(ZelPlayerModePresentationTest, NeedsAKeyWindow) {
    // The mode needs a current key window at creation. Without one it throws before anything is
    // presented, so there is no mode to release here.
    appWindow->resignKey();
    EXPECT_THROW(ZelPlayerModePresentation::create(playerView, nullptr, {}), std::invalid_argument);
}
