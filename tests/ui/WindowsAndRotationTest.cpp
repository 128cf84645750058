/*
 * Checks how windows, view controllers and the application act together when the device turns, a
 * touch lands, a controller is presented or the application changes state. A rotation test sets
 * the answers of a PolicyController, puts it in a window, turns the Device and reads back the
 * orientation, frames and transition sizes. Application, Device and Screen are reached through
 * static functions and outlive a single test, so the fixture resets the application around each
 * one. Animations and completions finish as a test moves the simulated clock, which makes exact
 * times such as 0.3 seconds checkable.
 */
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// Its rotation answers are plain fields, so a test can change them while the controller is on
// screen. The lifecycle overrides only write to the log, which makes the order of calls comparable
// as a list.
class PolicyController : public ViewController {
public:
    bool autorotate = true;
    unsigned mask = maskAllButUpsideDown;
    // Nothing clears this between steps: tests compare the whole list early on and later look only
    // at back().
    std::vector<std::string> log;
    // One entry for each turn the controller is told about, so an empty list means it was left out
    // of the turn.
    std::vector<Size> transitions;

    bool shouldAutorotate() const override { return autorotate; }
    unsigned supportedInterfaceOrientations() const override { return mask; }
    void viewDidLoad() override { log.push_back("viewDidLoad"); }
    void viewWillAppear(bool) override { log.push_back("viewWillAppear"); }
    void viewDidAppear(bool) override { log.push_back("viewDidAppear"); }
    void viewWillDisappear(bool) override { log.push_back("viewWillDisappear"); }
    void viewDidDisappear(bool) override { log.push_back("viewDidDisappear"); }
    void viewWillLayoutSubviews() override { log.push_back("viewWillLayoutSubviews"); }

protected:
    // ViewController::make constructs the controller and needs access to the protected
    // constructor.
    friend class ViewController;
    PolicyController() = default;
    // The coordinator is ignored here; a test that needs it subscribes to
    // viewWillTransitionCalls() instead.
    void viewWillTransitionToSize(Size size,
                                  const std::shared_ptr<TransitionCoordinator>&) override {
        transitions.push_back(size);
        log.push_back("viewWillTransition");
    }
    // The entry is written before the base class runs, so whatever the base call logs comes after
    // it. The presentation test depends on this: it expects viewWillDisappear, not dismiss, as the
    // newest entry when the call is reported.
    void dismissViewController(bool animated, std::function<void()> completion) override {
        log.push_back("dismiss");
        ViewController::dismissViewController(animated, std::move(completion));
    }
};

class MaskDelegate : public ApplicationDelegate {
public:
    // Empty means that the delegate states no mask, which leaves the decision to the controller.
    std::optional<unsigned> mask;
    std::optional<unsigned> applicationSupportedInterfaceOrientationsForWindow(Application&,
                                                                               Window*) override {
        return mask;
    }
};

class UiPlatformTest : public ::testing::Test {
protected:
    // Members are constructed before this body and destroyed after the destructor's body, so both
    // resets run while sim exists.
    UiPlatformTest() { Application::shared().reset(); }
    ~UiPlatformTest() override { Application::shared().reset(); }
    SimPlatform sim;
};

using WindowsAndRotationTest = UiPlatformTest;

} // namespace

// A turn needs three yeses: shouldAutorotate, the controller's mask and, if the delegate gives
// one, the delegate's mask. Each refusing case withholds exactly one of them, so a failure points
// at the check that was skipped.
TEST_F(WindowsAndRotationTest, TheInterfaceTurnsOnlyWhenTheControllerAndTheDelegateAllowIt) {
    struct Case {
        const char* name;
        bool autorotate;
        unsigned controllerMask;
        std::optional<unsigned> delegateMask;
        bool rotates;
    } cases[] = {
        {"allowed", true, maskAllButUpsideDown, std::nullopt, true},
        {"refused by shouldAutorotate", false, maskAll, std::nullopt, false},
        {"outside the controller's orientations", true, maskPortrait, std::nullopt, false},
        {"refused by the delegate's mask", true, maskAll, maskPortrait, false},
        {"allowed by the delegate's mask", true, maskAll, maskLandscape, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one fixture, so its constructor's reset covers only the first. Without
        // this one, the second case would start in the landscape left by the first and its
        // portrait expectation would fail.
        Application::shared().reset();
        auto delegate = std::make_shared<MaskDelegate>();
        delegate->mask = c.delegateMask;
        Application::shared().setDelegate(delegate);
        auto controller = ViewController::make<PolicyController>();
        controller->autorotate = c.autorotate;
        controller->mask = c.controllerMask;
        auto window = Window::create();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        // Counting starts after the window is shown, so the single post expected below has to come
        // from the turn itself.
        int statusBarPosts = 0;
        auto observer = NotificationCenter::defaultCenter().addObserver(
            Application::didChangeStatusBarOrientationNotification, nullptr,
            [&](const Notification&) { ++statusBarPosts; });
        std::vector<double> completedAt;
        // The callbacks hold references to locals of this loop pass, which is why both
        // registrations are undone before the pass ends.
        auto subscription = controller->viewWillTransitionCalls().subscribe(
            [&](const ViewWillTransitionCall& call) {
                // No animation is passed, only a completion, which notes the simulated time at
                // which the rotation ended.
                call.coordinator->animateAlongsideTransition(
                    nullptr, [&](const auto&) { completedAt.push_back(sim.now()); });
            });
        double start = sim.now();

        // Device and interface turn in opposite directions: a device in landscapeLeft shows its
        // interface in landscapeRight.
        Device::current().turn(DeviceOrientation::landscapeLeft);
        if (c.rotates) {
            EXPECT_EQ(Application::shared().statusBarOrientation(),
                      InterfaceOrientation::landscapeRight);
            // The frame swaps from 375x667 to 667x375 at once, before the clock moves; only the
            // completion waits for the animation.
            EXPECT_EQ(window->frame(), Rect(0, 0, 667, 375));
            EXPECT_EQ(Screen::bounds(), Rect(0, 0, 667, 375));
            EXPECT_EQ(controller->transitions, std::vector<Size>{(Size{667, 375})});
            EXPECT_EQ(statusBarPosts, 1);
            // The two steps reach 0.25 and 0.5 seconds, either side of the 0.3 second rotation.
            // The completion must still read 0.3 rather than 0.5, so callbacks have to run at
            // their due time inside an advance.
            sim.advance(0.25);
            EXPECT_TRUE(completedAt.empty()) << "the completion waits for the rotation";
            sim.advance(0.25);
            ASSERT_EQ(completedAt.size(), 1u);
            EXPECT_NEAR(completedAt[0] - start, 0.3, 1e-6);
        } else {
            // A full second is well past the 0.3 seconds of a rotation, so a turn that merely came
            // late would be caught too.
            sim.advance(1);
            EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait);
            EXPECT_EQ(window->frame(), Rect(0, 0, 375, 667));
            EXPECT_TRUE(controller->transitions.empty());
            EXPECT_EQ(statusBarPosts, 0);
        }
        subscription->dispose();
        NotificationCenter::defaultCenter().removeObserver(observer);
    }
}

TEST_F(WindowsAndRotationTest, ForcingTheOrientationItAlreadyHasTurnsNothing) {
    auto controller = ViewController::make<PolicyController>();
    auto window = Window::create();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();

    // The value 4 stands for landscapeRight, as the next check shows, and the interface answers
    // with the opposite side, landscapeLeft.
    Device::current().setOrientationValue(4);
    EXPECT_EQ(Device::current().orientation(), DeviceOrientation::landscapeRight);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeLeft);
    Device::current().setOrientationValue(4);
    // Face up matches no interface orientation, so the interface has to keep the one it has.
    Device::current().turn(DeviceOrientation::faceUp);
    EXPECT_EQ(controller->transitions.size(), 1u) << "same value and face up turn nothing";
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeLeft);

    // A refused turn can happen later, once the controller allows it.
    controller->autorotate = false;
    // The device takes the new orientation even though the controller refuses it; that stored
    // value is what the later attempt works from.
    Device::current().setOrientationValue(1);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeLeft);
    controller->autorotate = true;
    // No new device event arrives here. The call asks the controller again and applies the
    // orientation the device already has.
    Application::shared().attemptRotationToDeviceOrientation();
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait);
    // The refused turn must leave no entry: the two sizes belong to the first turn and to the late
    // one.
    EXPECT_EQ(controller->transitions, (std::vector<Size>{Size{667, 375}, Size{375, 667}}));
}

// Neither being visible nor being key gives a window the decision. Both windows have the same
// level here, so the order of creation ranks them.
TEST_F(WindowsAndRotationTest, TheHighestWindowWithAControllerDecidesEvenWhileHidden) {
    auto host = ViewController::make<PolicyController>();
    host->mask = maskPortrait;
    auto appWindow = Window::create();
    appWindow->setRootViewController(host);
    auto own = ViewController::make<PolicyController>();
    auto ownWindow = Window::create();
    ownWindow->setRootViewController(own);
    appWindow->makeKeyAndVisible(); // shown after the other was made; the later made decides
    EXPECT_EQ(Application::shared().rotationDecidingWindow(), ownWindow);
    EXPECT_EQ(Application::shared().keyWindow(), appWindow);

    // The deciding controller allows landscape, so the interface turns although the visible host
    // takes portrait only. The host is not told of a turn it does not take.
    Device::current().turn(DeviceOrientation::landscapeRight);
    EXPECT_EQ(own->transitions.size(), 1u);
    EXPECT_TRUE(host->transitions.empty());
    EXPECT_EQ(appWindow->frame(), Rect(0, 0, 375, 667)) << "its portrait-only host stays upright";

    // This drops the test's reference to the window. The application must not keep it alive, or it
    // would go on deciding.
    ownWindow.reset();
    EXPECT_EQ(Application::shared().rotationDecidingWindow(), appWindow);
    Device::current().turn(DeviceOrientation::portrait);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait);
    // The host hears of the way back because it now decides, although its window already had the
    // portrait frame when checked above.
    EXPECT_EQ(host->transitions.size(), 1u);
}

// A host held in portrait under a turned interface keeps its portrait bounds: whatever it shows
// full-screen in landscape must be turned by a transform, and gets the landscape shape only so.
TEST_F(WindowsAndRotationTest, OnlyScreenSizedWindowsWhoseControllerTakesTheTurnTurn) {
    auto portraitOnly = ViewController::make<PolicyController>();
    portraitOnly->mask = maskPortrait;
    auto hostWindow = Window::create();
    hostWindow->setRootViewController(portraitOnly);
    // This controller would take landscape by its own mask, so only the delegate can be what holds
    // the window upright.
    auto refusedByDelegate = Window::create();
    refusedByDelegate->setRootViewController(ViewController::make<PolicyController>());
    auto plain = Window::create();
    // Like the plain window it has no controller, so its size is the only thing that can keep it
    // from turning.
    auto small = Window::create(Rect{0, 0, 200, 100});
    // Its window is made last and therefore decides, although only hostWindow is ever shown.
    auto deciding = ViewController::make<PolicyController>();
    auto decidingWindow = Window::create();
    decidingWindow->setRootViewController(deciding);
    hostWindow->makeKeyAndVisible();
    ASSERT_EQ(Application::shared().rotationDecidingWindow(), decidingWindow);
    // The delegate refuses landscape for one window only.
    struct Refusing : ApplicationDelegate {
        // Used only for comparison with the window asked about; it is never dereferenced and owns
        // nothing.
        Window* refused = nullptr;
        std::optional<unsigned>
        applicationSupportedInterfaceOrientationsForWindow(Application&, Window* window) override {
            return window == refused ? std::optional<unsigned>(maskPortrait) : std::nullopt;
        }
    };
    auto refusing = std::make_shared<Refusing>();
    refusing->refused = refusedByDelegate.get();
    Application::shared().setDelegate(refusing);

    Device::current().turn(DeviceOrientation::landscapeLeft);
    ASSERT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeRight);
    EXPECT_EQ(decidingWindow->frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(plain->frame(), Rect(0, 0, 667, 375)) << "a window without a controller follows";
    EXPECT_EQ(hostWindow->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(refusedByDelegate->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(small->frame(), Rect(0, 0, 200, 100)) << "only screen-sized windows turn";

    // Going from one landscape to the other changes the orientation but not the size, so the
    // frames have to stay as they were.
    Device::current().turn(DeviceOrientation::landscapeRight);
    ASSERT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeLeft);
    EXPECT_EQ(decidingWindow->frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(hostWindow->frame(), Rect(0, 0, 375, 667)) << "still upright on the other side";

    Device::current().turn(DeviceOrientation::portrait);
    ASSERT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portrait);
    // The small window is left out because it keeps its own 200x100 size in either orientation.
    for (const auto& window : {decidingWindow, plain, hostWindow, refusedByDelegate})
        EXPECT_EQ(window->frame(), Rect(0, 0, 375, 667));
}

namespace {

// Claims no touch unless its controller presents something, so that touches reach the
// windows below.
class PassThroughWindow : public Window {
public:
    // A null answer lets the search go on to the next window below; returning any view would end
    // it here.
    std::shared_ptr<View> hitTest(Point point) override {
        auto root = rootViewController();
        if (!root || !root->presentedViewController())
            return nullptr;
        return Window::hitTest(point);
    }

protected:
    friend class View;
    explicit PassThroughWindow(const Rect& frame) : Window(frame) {}
};

} // namespace

TEST_F(WindowsAndRotationTest, TouchesGoToTheTopmostWindowThatAnswers) {
    auto appWindow = Window::create();
    appWindow->setRootViewController(ViewController::create());
    appWindow->makeKeyAndVisible();
    auto button = Button::create();
    // The button covers x 100 to 180 and y 100 to 140, so the taps at (140, 120) hit its centre.
    button->setFrame({100, 100, 80, 40});
    appWindow->rootViewController()->view()->addSubview(button);
    int taps = 0;
    button->addAction([&](Control&, unsigned) { ++taps; }, touchUpInside);

    auto overlay = View::make<PassThroughWindow>(Screen::bounds());
    // The raised level puts the overlay above the application window, so it is asked first about
    // each touch while visible.
    overlay->setWindowLevel(WindowLevel::statusBar + 1001);
    auto root = ViewController::create();
    overlay->setRootViewController(root);
    overlay->makeKeyAndVisible();
    TouchSimulator screen;

    screen.tap(Point{140, 120});
    EXPECT_EQ(taps, 1) << "the overlay answers nothing and passes the touch down";

    auto sheet = ViewController::create();
    // Presenting without animation puts the sheet's view in place at once; the tap follows with no
    // advance of the clock.
    root->present(sheet, false);
    screen.tap(Point{140, 120});
    EXPECT_EQ(taps, 1) << "now the overlay's presented view takes it";
    EXPECT_EQ(Application::shared().hitTest({140, 120}), sheet->view());

    overlay->setHidden(true);
    screen.tap(Point{140, 120});
    EXPECT_EQ(taps, 2) << "hidden windows take no touches";

    // A window placed away from the origin gets points in its own coordinates.
    auto side = Window::create({200, 300, 100, 100});
    side->setWindowLevel(WindowLevel::alert);
    side->makeKeyAndVisible();
    auto target = View::create({10, 10, 20, 20});
    side->addSubview(target);
    // Less the window's origin (200, 300), the point becomes (15, 15), inside the target's 10 to
    // 30 range on both axes.
    EXPECT_EQ(Application::shared().hitTest({215, 315}), target);
    // The point lies outside the side window and the overlay is still hidden, so the search
    // reaches the button again.
    EXPECT_EQ(Application::shared().hitTest({140, 120}), button);
}

// Builds the chain a, b, c, takes c off alone, puts it back and then takes down everything above
// a. Completions are checked apart from the links, since they arrive later.
TEST_F(WindowsAndRotationTest, PresentAndDismissKeepTheChainAndReportTheirCalls) {
    auto a = ViewController::make<PolicyController>();
    auto window = Window::create();
    window->setRootViewController(a);
    window->makeKeyAndVisible();
    EXPECT_EQ(a->log, (std::vector<std::string>{"viewDidLoad", "viewWillAppear", "viewDidAppear"}));

    auto b = ViewController::make<PolicyController>();
    // With this style the presenter stays in view under b, so a gets no disappearance calls, which
    // the last check of its log relies on.
    b->modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
    b->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    bool presented = false;
    a->present(b, true, [&] { presented = true; });
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_TRUE(b->isBeingPresented());
    EXPECT_EQ(b->view()->superview(), window);
    EXPECT_EQ(b->view()->frame(), window->bounds());
    // Half of the 0.3 second dissolve gives an alpha of 0.5. It is read from presentation(), which
    // follows the running animation.
    sim.advance(0.15);
    EXPECT_NEAR(b->view()->presentation().alpha, 0.5, 1e-3) << "cross-dissolving";
    EXPECT_FALSE(presented);
    sim.advance(0.15);
    EXPECT_TRUE(presented);
    EXPECT_EQ(b->log, (std::vector<std::string>{"viewDidLoad", "viewWillAppear",
                                                "viewWillLayoutSubviews", "viewDidAppear"}));

    auto c = ViewController::make<PolicyController>();
    int cPresented = 0;
    b->present(c, false, [&] { ++cPresented; });
    EXPECT_EQ(cPresented, 0) << "even without animation the completion comes later";
    sim.runUntilIdle();
    EXPECT_EQ(cPresented, 1);
    EXPECT_EQ(window->subviews().back(), c->view());

    int refused = 0;
    // a already presents b, so this request is refused: its completion never runs and the
    // platform's log gains its one entry.
    a->present(ViewController::create(), false, [&] { ++refused; });
    sim.runUntilIdle();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(sim.log().entries().size(), 1u);

    // Dismissing the last one is asked of it; its presenter does the work.
    std::vector<std::pair<bool, bool>> cCalls; // animated, still presented when reported
    auto sub = c->dismissCalls().subscribe([&](const DismissCall& call) {
        // The report comes between two lifecycle steps: viewWillDisappear has been logged and
        // viewDidDisappear has not.
        cCalls.emplace_back(call.animated, c->log.back() == "viewWillDisappear");
    });
    int dismissed = 0;
    c->dismiss(false, [&] { ++dismissed; });
    ASSERT_EQ(cCalls.size(), 1u);
    EXPECT_EQ(cCalls[0], std::make_pair(false, true)) << "reported after the method ran";
    sim.runUntilIdle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(b->presentedViewController(), nullptr);
    EXPECT_EQ(c->presentingViewController(), nullptr);
    EXPECT_EQ(c->view()->superview(), nullptr);

    // Dismissing from the root takes the whole chain down, animated.
    b->present(c, false);
    sim.runUntilIdle();
    std::vector<bool> aCalls;
    auto subA = a->dismissCalls().subscribe([&](const DismissCall& call) {
        aCalls.push_back(call.animated);
        ASSERT_TRUE(call.completion);
    });
    dismissed = 0;
    // Asked of a controller that presents something, a dismissal removes what lies above it, so a
    // itself stays.
    a->dismiss(true, [&] { ++dismissed; });
    EXPECT_EQ(aCalls, std::vector<bool>{true});
    // At 0.29 seconds the 0.3 second transition still runs and the links must hold; the next 0.01
    // ends it.
    sim.advance(0.29);
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(a->presentedViewController(), b) << "kept until the transition ends";
    sim.advance(0.01);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    // Only a's view is left, so the views of b and c are both out of the window.
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(b->log.back(), "viewDidDisappear");
    EXPECT_EQ(c->log.back(), "viewDidDisappear");
    EXPECT_EQ(a->log.back(), "dismiss");
    sub->dispose();
    subA->dispose();
}

TEST_F(WindowsAndRotationTest, ApplicationStatesPostThePlatformsSteps) {
    std::vector<std::string> posted;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        "", &Application::shared(), [&](const Notification& n) { posted.push_back(n.name); });
    // The cases form one sequence, each starting from the state the last one left, so their order
    // matters. The first starts from active after the reset. willEnterForeground belongs to
    // leaving the background only; from inactive, becoming active posts didBecomeActive alone.
    struct Case {
        ApplicationState to;
        std::vector<std::string> expected;
    } cases[] = {
        {ApplicationState::background,
         {Application::willResignActiveNotification, Application::didEnterBackgroundNotification}},
        {ApplicationState::active,
         {Application::willEnterForegroundNotification, Application::didBecomeActiveNotification}},
        {ApplicationState::inactive, {Application::willResignActiveNotification}},
        {ApplicationState::active, {Application::didBecomeActiveNotification}},
        {ApplicationState::active, {}},
    };
    for (const auto& c : cases) {
        posted.clear();
        Application::shared().setState(c.to);
        EXPECT_EQ(posted, c.expected);
        EXPECT_EQ(Application::shared().state(), c.to);
    }
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(WindowsAndRotationTest, ControllersLoadLazilyAndAnswerThePlatformDefaults) {
    auto controller = ViewController::make<PolicyController>();
    EXPECT_FALSE(controller->isViewLoaded());
    // Asking for the view is what loads it, at the size of the screen even without a window.
    EXPECT_EQ(controller->view()->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(controller->log, std::vector<std::string>{"viewDidLoad"});
    controller->view()->layoutIfNeeded();
    EXPECT_EQ(controller->log.back(), "viewWillLayoutSubviews");

    auto plain = ViewController::create();
    EXPECT_TRUE(plain->shouldAutorotate());
    EXPECT_EQ(plain->supportedInterfaceOrientations(), unsigned(maskAllButUpsideDown));
    EXPECT_EQ(plain->preferredInterfaceOrientationForPresentation(),
              InterfaceOrientation::portrait);
    controller->mask = maskLandscape;
    // Portrait is no longer in the mask, so the preferred orientation has to move to one the mask
    // contains.
    EXPECT_EQ(controller->preferredInterfaceOrientationForPresentation(),
              InterfaceOrientation::landscapeLeft);
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
    Screen::setPortraitSize({768, 1024});
    // The default mask follows the idiom at the time of the call: the same controller answered
    // differently before the device became a pad.
    EXPECT_EQ(plain->supportedInterfaceOrientations(), unsigned(maskAll));
    EXPECT_EQ(Window::create()->frame(), Rect(0, 0, 768, 1024));
    EXPECT_TRUE(Window::create()->isHidden()) << "a new window waits to be shown";
}
