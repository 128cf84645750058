// The cast button: what a tap makes, where it presents the dialog, and what is left once the
// dialog has gone, however it went.
#include "zel/cast/ZelCastButton.hpp"
#include "CastTestSupport.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Window.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastTest;

namespace {

/// Counts the reloads and records whether its connection was set when a session was told.
class RecordingDialog : public ZelChromeCastDialogController {
public:
    // The constructor is private, so a dialog comes only from `ViewController::make`, which the
    // friend declaration below lets in.
    static std::shared_ptr<RecordingDialog> create() {
        return ViewController::make<RecordingDialog>();
    }
    std::shared_ptr<ZelPlayerControlBinding> binding() const override { return binding_; }
    void setBinding(std::shared_ptr<ZelPlayerControlBinding> b) override { binding_ = b; }
    std::shared_ptr<ZelChromeCastConnection> connection() const override { return connection_; }
    void setConnection(std::shared_ptr<ZelChromeCastConnection> c) override { connection_ = c; }
    std::shared_ptr<ZelChromeCastDeviceListener> deviceListener() const override {
        return listener_;
    }
    void setDeviceListener(std::shared_ptr<ZelChromeCastDeviceListener> l) override {
        listener_ = l;
    }
    void reloadView() override { views.push_back(connection_ != nullptr); }
    void reloadDevices() override { ++devices; }
    void reloadVideo() override { ++videos; }

    /// For each `reloadView`, whether the connection was set by then.
    std::vector<bool> views;
    int devices = 0;
    int videos = 0;

private:
    friend class ViewController;
    RecordingDialog() = default;
    std::shared_ptr<ZelPlayerControlBinding> binding_;
    std::shared_ptr<ZelChromeCastConnection> connection_;
    std::shared_ptr<ZelChromeCastDeviceListener> listener_;
};

class CastButtonTest : public CastTest {
protected:
    // Both the application and the rotation rule are shared across tests, so each test starts by
    // clearing them. A flag left set by an earlier test would make `rotationHeld` true before the
    // first tap. The destructor resets only the application, because the next constructor clears
    // the flag.
    CastButtonTest() {
        Application::shared().reset();
        ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented = false;
    }
    ~CastButtonTest() override { Application::shared().reset(); }

    // With `withRoot` false the window still becomes key but `root` stays null, which gives the
    // case of a key window that has nothing to present from.
    void showWindow(bool withRoot = true) {
        window = Window::create();
        if (withRoot) {
            root = ViewController::create();
            window->setRootViewController(root);
        }
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ZelCastButton> button(ZelCastButton::DialogMaker maker) {
        auto made = ZelChromeCast::sharedInstance()->castButton({0, 0, 44, 44}, std::move(maker));
        // This is an `EXPECT` because the helper returns a value, and GoogleTest's `ASSERT` macros
        // work only in functions returning void. A null button is therefore still handed to the
        // caller.
        EXPECT_TRUE(made);
        return made;
    }
    /// A maker that remembers what it made.
    ZelCastButton::DialogMaker recording() {
        // The lambda captures the fixture, so the maker must not be called after the fixture is
        // gone. Each dialog is also kept in `dialogs`, which lets a test examine it after it has
        // been dismissed.
        return [this] {
            dialogs.push_back(RecordingDialog::create());
            return dialogs.back();
        };
    }
    static bool rotationHeld() {
        return ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented;
    }
    static std::shared_ptr<ZelMediaSessionControllerChromeCast>
    channelOf(const ZelChromeCastDialogController& dialog) {
        // A missing binding, a missing target and a target of another type all come out as null,
        // so a non-null result proves all three are right.
        auto binding = dialog.binding();
        return binding ? std::dynamic_pointer_cast<ZelMediaSessionControllerChromeCast>(
                             binding->playbackControlable())
                       : nullptr;
    }

    WindowPtr window;
    ViewControllerPtr root;
    std::vector<std::shared_ptr<RecordingDialog>> dialogs;
};

} // namespace

TEST(CastButtonBeforeStartUp, TheFactoryMakesNone) {
    // A bare platform is used instead of the fixture, and casting is not started, so the factory
    // gives null even though a valid dialog type is passed.
    zel::test::SimPlatform sim;
    EXPECT_FALSE(ZelChromeCast::sharedInstance()->castButton(
        {}, ZelCastButton::dialogType<ZelChromeCastDefaultDialogController>()));
}

TEST_F(CastButtonTest, TapPresentsANewEquippedDialogFromTheTopOfTheKeyWindowsChain) {
    showWindow();
    auto other = ViewController::create();
    // Putting `other` on top makes the chain root, then `other`. A button that asked the root to
    // present would fail here, since the root already presents something.
    root->present(other, false);
    sim.runUntilIdle();
    auto cast = button(recording());

    cast->sendActions(touchUpInside);
    sim.runUntilIdle();

    ASSERT_EQ(dialogs.size(), 1u);
    auto dialog = dialogs.front();
    EXPECT_EQ(other->presentedViewController(), dialog) << "the last of the chain presents";
    EXPECT_TRUE(rotationHeld());
    auto channel = channelOf(*dialog);
    ASSERT_TRUE(channel) << "the binding's target is a cast channel of its own";
    // One channel object serves the binding both as the target of commands and as the source of
    // playback signals.
    EXPECT_EQ(dialog->binding()->playbackSignals(), channel);
    ASSERT_TRUE(dialog->connection());
    EXPECT_EQ(dialog->connection()->delegate(), dialog);
    ASSERT_TRUE(dialog->deviceListener());
    EXPECT_EQ(dialog->deviceListener()->delegate(), dialog);

    // A device-list change and a session reach the dialog through its own listener and
    // connection.
    sim.cast().addDevice("speaker", "Kitchen");
    sim.runUntilIdle();
    // Only a lower bound is checked, as the number of reloads for one change is not part of what
    // this test fixes.
    EXPECT_GE(dialog->devices, 1);
    connect();
    EXPECT_FALSE(dialog->views.empty());
    EXPECT_GE(dialog->videos, 1);

    // The next tap makes everything anew.
    dialog->dismiss(false);
    // The dismissal is allowed to finish before the second tap, so that the new dialog again has a
    // settled chain to be presented from.
    sim.runUntilIdle();
    cast->sendActions(touchUpInside);
    sim.runUntilIdle();
    ASSERT_EQ(dialogs.size(), 2u);
    // The locals `channel` and `dialog` keep the first tap's objects alive, so a new object cannot
    // pass or fail this check by reusing a freed address.
    EXPECT_NE(channelOf(*dialogs[1]), channel);
    EXPECT_NE(dialogs[1]->connection(), dialog->connection());
}

TEST_F(CastButtonTest, ASessionRunningAtTheTapIsToldBeforeTheConnectionIsSet) {
    showWindow();
    connect();
    auto cast = button(recording());
    cast->sendActions(touchUpInside);
    // Nothing runs the simulation between the tap and these checks, so the dialog must be made and
    // told of the session within the tap itself. The first entry of `views` is false because
    // `reloadView` ran while `connection_` was still null.
    ASSERT_EQ(dialogs.size(), 1u);
    ASSERT_FALSE(dialogs.front()->views.empty());
    EXPECT_FALSE(dialogs.front()->views.front());
}

TEST_F(CastButtonTest, WithoutADialogTypeATapDoesNothing) {
    showWindow();
    // The factory still makes a button without a maker. Only the tap is without effect, and it
    // must not take the rotation hold either.
    auto cast = button(nullptr);
    cast->sendActions(touchUpInside);
    sim.runUntilIdle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(rotationHeld());
    // A dialog type set later takes effect at the next tap.
    cast->setDialog(recording());
    cast->sendActions(touchUpInside);
    sim.runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), dialogs.at(0));
}

// However the dialog goes, the rotation rule lets go and the tap's channel goes with it.
TEST_F(CastButtonTest, EveryWayTheDialogGoesReleasesTheRotationAndTheChannel) {
    struct Case {
        const char* name;
        bool window;
        bool root;
        // A null `end` marks the cases in which the dialog cannot be presented at all. The loop
        // uses it both as the action and as the switch for what to expect after the tap.
        std::function<void(ViewController& root, ZelChromeCastDialogController& dialog)> end;
    };
    const std::vector<Case> cases{
        {"dialog dismisses itself", true, true,
         [](ViewController&, ZelChromeCastDialogController& d) { d.dismiss(true); }},
        {"the presenter dismisses it", true, true,
         [](ViewController& r, ZelChromeCastDialogController&) { r.dismiss(false); }},
        {"no key window", false, false, nullptr},
        {"key window without a root controller", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Window, root and dialogs of the previous case are dropped first, since a leftover key
        // window would give the "no key window" case somewhere to present.
        Application::shared().reset();
        window.reset();
        root.reset();
        dialogs.clear();
        if (c.window)
            showWindow(c.root);
        auto cast = button(recording());
        cast->sendActions(touchUpInside);
        sim.runUntilIdle();
        ASSERT_EQ(dialogs.size(), 1u);
        // Only a weak pointer is kept. The strong one returned by `channelOf` dies at the end of
        // this statement, so the test does not prolong the channel's life.
        std::weak_ptr<ZelMediaSessionControllerChromeCast> channel = channelOf(*dialogs.front());
        if (c.end) {
            EXPECT_FALSE(channel.expired()) << "the tap made a channel";
        }
        // The first two cases hold the rotation here. The last two have nothing to present from,
        // so the hold must already be off, without any dismissal.
        EXPECT_EQ(rotationHeld(), c.end != nullptr);
        if (c.end)
            c.end(*root, *dialogs.front());
        // The first case dismisses with animation, so simulated time has to pass before the dialog
        // counts as gone.
        sim.advance(1.0);
        EXPECT_FALSE(rotationHeld());
        // The dialog and its binding are still alive through `dialogs`, so the channel has to be
        // let go without either being destroyed. The binding then reports no target instead of a
        // dangling one.
        EXPECT_TRUE(channel.expired()) << "the channel went with the dialog's binding";
        EXPECT_FALSE(dialogs.front()->binding()->playbackControlable());
        std::weak_ptr<ZelCastButton> weakButton = cast;
        // The test gives up its only strong reference, and the idle run lets queued work finish,
        // so a button that survives is being held by something else.
        cast.reset();
        sim.runUntilIdle();
        EXPECT_TRUE(weakButton.expired()) << "nothing holds the button any more";
    }
}

TEST_F(CastButtonTest, TheDefaultDialogIsPresentedOverTheCurrentContextWithADissolve) {
    showWindow();
    auto cast = button(ZelCastButton::dialogType<ZelChromeCastDefaultDialogController>());
    cast->sendActions(touchUpInside);
    sim.runUntilIdle();
    // The cast to the concrete type proves that `dialogType` made the requested class, and gives
    // access to `close`.
    auto dialog = std::dynamic_pointer_cast<ZelChromeCastDefaultDialogController>(
        root->presentedViewController());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->modalPresentationStyle, ModalPresentationStyle::overCurrentContext);
    EXPECT_EQ(dialog->modalTransitionStyle, ModalTransitionStyle::crossDissolve);
    dialog->close();
    // One simulated second lets the closing transition end before the presenter and the rotation
    // hold are checked.
    sim.advance(1.0);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(rotationHeld());
}
