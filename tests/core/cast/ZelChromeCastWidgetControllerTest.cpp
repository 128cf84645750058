/*
 * Drives the cast widget through hidden, mini and expanded and checks what it puts on screen. Some
 * tests call its casting events directly, others go through a simulated receiver whose status
 * starts and ends the cast. Depending on the settings, the widget pushes the content up and
 * presents the expanded controller, or it fills a container with either one. Showing and hiding
 * come in pairs: what one changes in frames, bindings and the shared rotation rule, the other has
 * to give back, also when the widget is destroyed. The delegate's recorded calls show the order of
 * these steps.
 */
#include "CastWidgetTestSupport.hpp"

#include "zel/cast/ZelChromeCastDefaultExpandedController.hpp"
#include "zel/cast/ZelChromeCastDefaultMiniController.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/testing/component/CastControllerParts.hpp"

#include <functional>

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastWidgetTest;
using zel::test::RecordingWidgetDelegate;

namespace {

/// A mini controller of a host's own, with a fixed height that a test may change.
class FixedHeightMiniController : public ZelChromeCastMiniController {
public:
    static std::shared_ptr<FixedHeightMiniController> create() {
        return ViewController::make<FixedHeightMiniController>();
    }
    // Read anew at each call, so a test can change the answer between showing and hiding.
    float height() override { return heightValue; }
    std::shared_ptr<ZelPlayerControlBinding> binding() const override { return binding_; }
    void setBinding(std::shared_ptr<ZelPlayerControlBinding> b) override { binding_ = b; }
    // Gives null once the widget controller is gone.
    std::shared_ptr<ZelChromeCastMiniControllerDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(std::shared_ptr<ZelChromeCastMiniControllerDelegate> d) override {
        delegate_ = d;
    }
    // With the content 667 high, pushing up by this leaves 617, the number several tests look for.
    float heightValue = 50;

private:
    std::shared_ptr<ZelPlayerControlBinding> binding_;
    // Weak because the widget controller is the delegate and also holds this controller while it
    // shows; two owning pointers would keep both alive.
    std::weak_ptr<ZelChromeCastMiniControllerDelegate> delegate_;
};

// Adds a widget factory to the base fixture, which provides the window, the content view and the
// container.
class WidgetControllerTest : public CastWidgetTest {
protected:
    std::shared_ptr<ZelChromeCastWidgetController>
    widget(std::shared_ptr<ZelChromeCastWidgetSettings> settings) {
        auto w = ZelChromeCastWidgetController::create(std::move(settings));
        // Set before any event, so the recorder hears the first transition as well.
        w->setDelegate(delegate);
        return w;
    }
    // Shared by the widget controllers a test makes through the factory, so with two of them the
    // calls would land in one list.
    std::shared_ptr<RecordingWidgetDelegate> delegate = std::make_shared<RecordingWidgetDelegate>();
    // Serves only as the sender that casting events expect. Tests that pass it open no session
    // with the receiver.
    std::shared_ptr<ZelChromeCastConnection> events = ZelChromeCastConnection::make();
};

} // namespace

// Every transition of the state table, with the delegate's calls in the order it gets them.
TEST_F(WidgetControllerTest, StateTransitionsAndTheDelegatesCallOrder) {
    using enum ZelChromeCastWidgetState;
    auto w = widget(pushUpAndPresent());
    using Step = std::function<void()>;
    struct Case {
        const char* trigger;
        // Run inside the loop below and not when the table is built, so each step acts on the
        // state its predecessors left.
        Step step;
        std::vector<std::string> calls;
        ZelChromeCastWidgetState to;
    };
    // The order of the rows is part of the test, as each starts in the state the row before ended
    // in. New settings, or a new type for the controller on screen, hide and show it again without
    // leaving the state; a new type for the one not on screen causes no calls. In a change from
    // mini to expanded the hide is complete before the show begins.
    const std::vector<Case> cases = {
        {"casting ended while hidden", [&] { w->castingEnded(*events); }, {}, hidden},
        {"casting started",
         [&] { w->castingStarted(*events); },
         {"willShowMini", "didShowMini"},
         mini},
        {"casting started again", [&] { w->castingStarted(*events); }, {}, mini},
        {"settings set",
         [&] { w->setSettings(pushUpAndPresent()); },
         {"willHideMini", "didHideMini", "willShowMini", "didShowMini"},
         mini},
        {"mini controller type set",
         [&] { w->setMiniController<FixedHeightMiniController>(); },
         {"willHideMini", "didHideMini", "willShowMini", "didShowMini"},
         mini},
        {"expanded type set while mini",
         [&] { w->setExpandedController<ZelChromeCastDefaultExpandedController>(); },
         {},
         mini},
        {"mini tapped",
         [&] { w->miniControllerWasClicked(); },
         {"willHideMini", "didHideMini", "willShowExpanded", "didShowExpanded"},
         expanded},
        {"settings set while expanded",
         [&] { w->setSettings(pushUpAndPresent()); },
         {"willHideExpanded", "didHideExpanded", "willShowExpanded", "didShowExpanded"},
         expanded},
        {"expanded type set",
         [&] { w->setExpandedController<ZelChromeCastDefaultExpandedController>(); },
         {"willHideExpanded", "didHideExpanded", "willShowExpanded", "didShowExpanded"},
         expanded},
        {"close tapped",
         [&] { w->closeButtonWasClicked(); },
         {"willHideExpanded", "didHideExpanded", "willShowMini", "didShowMini"},
         mini},
        {"casting ended while mini",
         [&] { w->castingEnded(*events); },
         {"willHideMini", "didHideMini"},
         hidden},
        {"casting started once more",
         [&] { w->castingStarted(*events); },
         {"willShowMini", "didShowMini"},
         mini},
        {"mini tapped once more",
         [&] { w->miniControllerWasClicked(); },
         {"willHideMini", "didHideMini", "willShowExpanded", "didShowExpanded"},
         expanded},
        {"casting ended while expanded",
         [&] { w->castingEnded(*events); },
         {"willHideExpanded", "didHideExpanded"},
         hidden},
        {"settings set while hidden", [&] { w->setSettings(addToContainer()); }, {}, hidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        // Drops what earlier steps recorded, so each row lists just its own calls.
        delegate->calls.clear();
        c.step();
        sim.runUntilIdle();
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_EQ(w->widgetState(), c.to);
        // An instance exists exactly while its controller is on screen, bound and delegated.
        const auto& mini = w->miniControllerInstance();
        const auto& expanded = w->expandedControllerInstance();
        EXPECT_EQ(bool(mini), c.to == ZelChromeCastWidgetState::mini);
        EXPECT_EQ(bool(expanded), c.to == ZelChromeCastWidgetState::expanded);
        if (mini) {
            EXPECT_EQ(mini->binding(), w->binding());
            EXPECT_EQ(mini->delegate(), w);
        }
        if (expanded) {
            EXPECT_EQ(expanded->binding(), w->binding());
            EXPECT_EQ(expanded->delegate(), w);
        }
        // The mini controller does not hold the rotation; only the expanded one does, so the flag
        // must fall again with every step away from it.
        EXPECT_EQ(ZelChromeCastRotationRule::sharedInstance()->isExpandedControllerPresented,
                  c.to == ZelChromeCastWidgetState::expanded);
    }
}

// Push-up shortens the content by the mini controller's height and gives exactly that back,
// keeping the content's origin, even when the reported height changes in between; add-to
// fills the container. Ten cycles leave no drift.
TEST_F(WidgetControllerTest, PushUpAndAddToFrameArithmeticOverTenCycles) {
    // Starts at y 20 and ends at 667. Taking 50 off the height gives 597 and puts the mini
    // controller at 20 + 597 = 617, with its lower edge still at 667.
    content->setFrame({0, 20, 375, 647});
    auto w = widget(pushUpAndPresent());
    w->setMiniController<FixedHeightMiniController>();
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE(cycle);
        w->castingStarted(*events);
        // The static cast is sound only because the type was set just above.
        auto mini =
            std::static_pointer_cast<FixedHeightMiniController>(w->miniControllerInstance());
        ASSERT_TRUE(mini);
        EXPECT_EQ(content->frame(), Rect(0, 20, 375, 597));
        EXPECT_EQ(mini->view()->frame(), Rect(0, 617, 375, 50));
        EXPECT_EQ(mini->view()->superview().get(), window.get());
        EXPECT_EQ(window->subviews().front(), mini->view()) << "behind everything else";
        // A flexible top margin keeps the view at the bottom when the window grows, and the
        // flexible width keeps it as wide as the window.
        EXPECT_EQ(mini->view()->autoresizingMask(), unsigned(flexibleTopMargin | flexibleWidth));
        // In the last cycle this reports 59, but only the 50 taken at the start may be given back.
        // Asking for the height again at the hide would make the content 9 too high.
        mini->heightValue = 50 + float(cycle); // reported differently at the hide
        w->castingEnded(*events);
        EXPECT_EQ(content->frame(), Rect(0, 20, 375, 647));
        EXPECT_FALSE(mini->view()->superview());
        // The local pointer keeps the controller alive past the hide, which makes it possible to
        // see that it was unbound and lost its delegate.
        EXPECT_FALSE(mini->binding());
        EXPECT_FALSE(mini->delegate());
    }

    w->setSettings(addToContainer());
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE(cycle);
        w->castingStarted(*events);
        auto view = w->miniControllerInstance()->view();
        // The mini controller reports a height of 50 but gets the 80 of the container: in this
        // mode its own height does not count.
        EXPECT_EQ(view->frame(), Rect(0, 0, 375, 80));
        EXPECT_EQ(container->subviews().back(), view);
        w->miniControllerWasClicked();
        auto expandedView = w->expandedControllerInstance()->view();
        EXPECT_EQ(expandedView->frame(), Rect(0, 0, 375, 80));
        EXPECT_EQ(container->subviews().back(), expandedView);
        // The swap must take the mini view out, or the two would lie on top of each other in the
        // container.
        EXPECT_FALSE(view->superview());
        w->castingEnded(*events);
        EXPECT_TRUE(container->subviews().empty());
    }
    // Filling a container leaves the content view alone, so it still has the frame from the first
    // half.
    EXPECT_EQ(content->frame(), Rect(0, 20, 375, 647));
}

// Changing the settings while the pushed-up mini controller shows first gives the old content
// view its height back, then fills the new container.
TEST_F(WidgetControllerTest, NewSettingsRestoreTheOldPlacementFirst) {
    auto w = widget(pushUpAndPresent());
    w->setMiniController<FixedHeightMiniController>();
    w->castingStarted(*events);
    // 667 less the 50 of the fixed mini controller.
    EXPECT_EQ(content->frame().size.height, 617);
    w->setSettings(addToContainer());
    // The height must go back to the view the old settings name. Once the new settings are in
    // place, nothing would shrink or restore it any more.
    EXPECT_EQ(content->frame(), Rect(0, 0, 375, 667));
    ASSERT_TRUE(w->miniControllerInstance());
    EXPECT_EQ(w->miniControllerInstance()->view()->superview(), container);
}

TEST_F(WidgetControllerTest, PresentsOverTheTopmostPresentedControllerAndDismissesOnClose) {
    auto w = widget(pushUpAndPresent());
    auto sheet = ViewController::create();
    // The host is busy presenting this sheet, so the expanded controller must go on top of the
    // sheet and not on the host.
    hostController->present(sheet, false);
    sim.runUntilIdle();
    w->castingStarted(*events);
    w->miniControllerWasClicked();
    auto expanded = w->expandedControllerInstance();
    ASSERT_TRUE(expanded);
    EXPECT_EQ(sheet->presentedViewController(), expanded);
    EXPECT_EQ(expanded->modalPresentationStyle, ModalPresentationStyle::overCurrentContext);
    // The rotation is held as soon as the tap is handled, before simulated time moves on.
    EXPECT_FALSE(ZelChromeCastRotationRule::sharedInstance()->execute());
    // Gives the presentation time to finish before the close, and the same wait afterwards covers
    // the dismissal.
    sim.advance(1);
    w->closeButtonWasClicked();
    sim.advance(1);
    EXPECT_FALSE(sheet->presentedViewController());
    EXPECT_TRUE(ZelChromeCastRotationRule::sharedInstance()->execute());
    EXPECT_EQ(w->widgetState(), ZelChromeCastWidgetState::mini);
}

// Without a key window nothing can be presented: the state still says expanded and the
// delegate hears both calls, but players keep rotating.
TEST_F(WidgetControllerTest, NoKeyWindowPresentsNothingAndHoldsNoRotation) {
    // Takes away the window from which a controller to present on would be found.
    window->resignKey();
    ASSERT_FALSE(Application::shared().keyWindow());
    auto w = widget(pushUpAndPresent());
    w->castingStarted(*events);
    // Leaves only the calls caused by the tap to compare.
    delegate->calls.clear();
    w->miniControllerWasClicked();
    EXPECT_EQ(w->widgetState(), ZelChromeCastWidgetState::expanded);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willHideMini", "didHideMini",
                                                         "willShowExpanded", "didShowExpanded"}));
    // The instance exists and is bound to the state, yet nobody presents it. Holding the rotation
    // for it would block the players for a screen no one sees.
    EXPECT_FALSE(w->expandedControllerInstance()->presentingViewController());
    EXPECT_TRUE(ZelChromeCastRotationRule::sharedInstance()->execute());
    // Closing must work without a presentation to dismiss, otherwise the widget would be stuck in
    // the expanded state.
    w->closeButtonWasClicked();
    sim.runUntilIdle();
    EXPECT_EQ(w->widgetState(), ZelChromeCastWidgetState::mini);
}

// Dropping the widget controller takes away what it showed, gives the content its height back
// and lets players rotate again.
TEST_F(WidgetControllerTest, DestroyingHidesWhatItShowed) {
    auto w = widget(pushUpAndPresent());
    w->setMiniController<FixedHeightMiniController>();
    w->castingStarted(*events);
    // Kept beyond the widget controller, so the test can ask the view afterwards whether it was
    // removed.
    auto miniView = w->miniControllerInstance()->view();
    EXPECT_EQ(content->frame().size.height, 617);
    std::weak_ptr<ZelChromeCastWidgetController> weak = w;
    w.reset();
    // Checked without running the loop: the last reference is gone with the reset, and the
    // clean-up below has already happened.
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(miniView->superview());
    EXPECT_EQ(content->frame(), Rect(0, 0, 375, 667));

    w = widget(pushUpAndPresent());
    w->castingStarted(*events);
    w->miniControllerWasClicked();
    // Weak, so that the test itself does not keep the controller alive and spoil the check at the
    // end.
    std::weak_ptr<ZelChromeCastExpandedController> expanded = w->expandedControllerInstance();
    EXPECT_FALSE(ZelChromeCastRotationRule::sharedInstance()->execute());
    // Lets the presentation finish first, so the destruction meets a controller fully on screen;
    // the wait after it lets the dismissal finish.
    sim.advance(1);
    weak = w;
    w.reset();
    sim.advance(1);
    EXPECT_FALSE(weak.lock()) << "the expanded controller does not keep it alive";
    EXPECT_TRUE(ZelChromeCastRotationRule::sharedInstance()->execute());
    EXPECT_FALSE(hostController->presentedViewController());
    EXPECT_FALSE(expanded.lock());
    EXPECT_TRUE(delegate->calls.size() > 0);
}

// Colours set while nothing shows go to the binding; the next controller binds in them.
TEST_F(WidgetControllerTest, ColoursReachTheBindingAndTheNextController) {
    auto w = widget(addToContainer());
    ZelPlayerColors colors;
    colors.iconButtonPrimary = Color::rgba(1, 0, 0);
    // No controller exists yet, so the binding is the one place that can remember the colours
    // until the next one is made.
    w->setColors(colors);
    ASSERT_TRUE(w->binding()->colors());
    EXPECT_EQ(w->binding()->colors()->iconButtonPrimary, colors.iconButtonPrimary);
    w->castingStarted(*events);
    auto mini =
        std::static_pointer_cast<ZelChromeCastDefaultMiniController>(w->miniControllerInstance());
    // The button was made after the colours were set and must have taken its tint from the
    // binding.
    EXPECT_EQ(parts(*mini).playPauseToggleButton()->tintColor(), Color::rgba(1, 0, 0));
}

// The widget's binding drives the receiver: a tap on the mini controller's play/pause button
// pauses what the receiver plays, whichever player started it.
TEST_F(WidgetControllerTest, BoundControlsCommandTheReceiver) {
    auto w = widget(addToContainer());
    // Unlike the events called by hand in other tests, this runs a cast with the receiver, which
    // the button needs to have something to command.
    startCasting();
    ASSERT_EQ(w->widgetState(), ZelChromeCastWidgetState::mini);
    auto mini =
        std::static_pointer_cast<ZelChromeCastDefaultMiniController>(w->miniControllerInstance());
    // Shows that the button follows the receiver before it is tapped. In the playing state a tap
    // means pause.
    EXPECT_EQ(parts(*mini).playPauseToggleButton()->multiState(),
              ZelMultistateButtonState::playing);
    parts(*mini).playPauseToggleButton()->sendActions(touchUpInside);
    sim.runUntilIdle();
    // Ends the test before back() is called on an empty list.
    ASSERT_FALSE(tv->commands.empty());
    EXPECT_EQ(tv->commands.back(), "pause");
}

// A hundred widget controllers that each show, expand and close leave nothing behind.
TEST_F(WidgetControllerTest, HundredCreateCastReleaseCyclesLeaveNothingAlive) {
    // A weak pointer to void can watch objects of unrelated types in one list and owns none of
    // them.
    std::vector<std::weak_ptr<void>> left;
    // One session serves the hundred rounds. The widget comes and goes with the media status, not
    // with the connection.
    connect();
    for (int round = 0; round < 100; ++round) {
        // Even rounds fill the container and odd rounds push up and present, so both ways of
        // placing are checked for leftovers.
        auto w = widget(round % 2 ? pushUpAndPresent() : addToContainer());
        left.push_back(w);
        left.push_back(w->binding());
        left.push_back(w->binding()->playbackControlable());
        ASSERT_TRUE(w->binding()->playbackControlable());
        tv->sendStatus(status(round + 1));
        sim.runUntilIdle();
        ASSERT_EQ(w->widgetState(), ZelChromeCastWidgetState::mini);
        left.push_back(w->miniControllerInstance());
        w->miniControllerWasClicked();
        left.push_back(w->expandedControllerInstance());
        sim.runUntilIdle();
        // An idle status with a finished reason ends the cast for the widget although the session
        // goes on.
        tv->sendStatus(status(0, platform::cast::MediaPlayerIdleReason::finished));
        sim.runUntilIdle();
        ASSERT_EQ(w->widgetState(), ZelChromeCastWidgetState::hidden);
        w.reset();
        // The dismissal of a presented controller takes time and holds references until it is
        // over; without this wait the next round would start on top of it.
        sim.advance(1);
    }
    // Five references per round: the widget controller, its binding, the playback object, the mini
    // and the expanded controller.
    for (const auto& weak : left)
        EXPECT_TRUE(weak.expired());
    EXPECT_EQ(content->frame(), Rect(0, 0, 375, 667));
    EXPECT_TRUE(container->subviews().empty());
}

// The expanded controller shows where the receiver is, whoever loaded the stream, and a scrub
// on its slider seeks the receiver there.
TEST_F(WidgetControllerTest, TheExpandedControllerFollowsTheReceiverAndItsScrubSeeks) {
    auto w = widget(pushUpAndPresent());
    startCasting();
    w->miniControllerWasClicked();
    sim.runUntilIdle();
    auto expanded = std::dynamic_pointer_cast<ZelChromeCastDefaultExpandedController>(
        w->expandedControllerInstance());
    ASSERT_TRUE(expanded);

    auto playing = status(1);
    platform::cast::MediaInformation information;
    information.streamType = platform::cast::MediaStreamType::buffered;
    information.streamDuration = 600;
    // The stream is described by a status from the receiver; no player in this test loaded it.
    playing.mediaInformation = information;
    playing.streamPosition = 120;
    tv->sendStatus(playing);
    sim.runUntilIdle();
    EXPECT_EQ(parts(*expanded).durationTimeLabel()->text(), "10:00");
    EXPECT_EQ(parts(*expanded).elapsedTimeLabel()->text(), "02:00");
    // 120 of 600 seconds is a fifth of the way. The duration reads 10:00 and the elapsed time
    // 02:00.
    EXPECT_FLOAT_EQ(parts(*expanded).progressSlider()->value(), 0.2f);
    // The position also arrives as a message in its own namespace. It moves the display from 120
    // to 150 seconds, which is 02:30 and a quarter of 600.
    tv->sendMessage("urn:x-cast:zelpy.streamPositionData",
                    R"({"type":"vod","currentTime":150,"details":{"duration":600}})");
    sim.runUntilIdle();
    EXPECT_EQ(parts(*expanded).elapsedTimeLabel()->text(), "02:30");
    EXPECT_FLOAT_EQ(parts(*expanded).progressSlider()->value(), 0.25f);

    tv->commands.clear();
    const auto& slider = parts(*expanded).progressSlider();
    // Plays a whole scrub: finger down, the new value, the change event, finger up. setValue alone
    // is no touch, so the events are sent by hand.
    slider->sendActions(touchDown);
    slider->setValue(0.5);
    slider->sendActions(valueChanged);
    slider->sendActions(touchUpInside);
    // Leaves time for the commands that follow the release, since the play comes after the seek.
    sim.advance(1.5);
    EXPECT_EQ(tv->commands, (std::vector<std::string>{"pause", "seek", "play"}));
    ASSERT_EQ(tv->seeks.size(), 1u);
    // Half of the 600 seconds.
    EXPECT_EQ(tv->seeks.front().interval, 300.0);
}

// The players' rotation stays held while any widget controller's expanded controller is on
// screen: another widget controller that goes, with or without its own expanded controller,
// does not give it back.
TEST_F(WidgetControllerTest, TheRotationStaysHeldWhileAnyExpandedControllerShows) {
    // The rule is one object for all widget controllers, so one that goes must not simply clear
    // the flag. The test lets the second widget leave in three ways while the first stays
    // expanded. It never runs the loop, so the rule must be right as soon as each call returns.
    auto rule = ZelChromeCastRotationRule::sharedInstance();
    auto first = widget(pushUpAndPresent());
    auto second = widget(addToContainer());
    first->castingStarted(*events);
    second->castingStarted(*events);
    first->miniControllerWasClicked();
    ASSERT_FALSE(rule->execute());
    second.reset();
    EXPECT_FALSE(rule->execute()) << "a widget that showed only its mini controller went";

    second = widget(addToContainer());
    second->castingStarted(*events);
    second->miniControllerWasClicked();
    second->closeButtonWasClicked();
    EXPECT_FALSE(rule->execute()) << "the other's expanded controller closed";
    second->miniControllerWasClicked();
    second.reset();
    EXPECT_FALSE(rule->execute()) << "the other went with its expanded controller on screen";

    // The last expanded controller closes, and only now may the players rotate.
    first->closeButtonWasClicked();
    EXPECT_TRUE(rule->execute());
    // Destroying a widget that shows just its mini controller must not change a rule that is
    // already released.
    first.reset();
    EXPECT_TRUE(rule->execute());
}

// The cast ends while the viewer drags the expanded controller's slider: the drag goes with
// the controller, and the next cast's mini controller follows the receiver again.
TEST_F(WidgetControllerTest, ACastEndingInTheMiddleOfAScrubLeavesTheNextCastFollowed) {
    // A drag normally ends with a touch-up, and here none ever comes. If the paused updates were
    // tied to something that outlives the expanded controller, the next cast would stand still.
    auto w = widget(pushUpAndPresent());
    startCasting();
    w->miniControllerWasClicked();
    auto expanded = std::dynamic_pointer_cast<ZelChromeCastDefaultExpandedController>(
        w->expandedControllerInstance());
    ASSERT_TRUE(expanded);
    auto playing = status(1);
    platform::cast::MediaInformation information;
    information.streamType = platform::cast::MediaStreamType::buffered;
    information.streamDuration = 600;
    playing.mediaInformation = information;
    playing.streamPosition = 120;
    tv->sendStatus(playing);
    sim.runUntilIdle();
    // Held by the test, so the slider can be dragged without asking the controller for it again.
    const auto slider = parts(*expanded).progressSlider();
    slider->sendActions(touchDown);
    slider->setValue(0.5);
    slider->sendActions(valueChanged);
    // The drag is now under way, with the value moved to the middle and the finger still down.
    sim.runUntilIdle();

    tv->endSession();
    sim.runUntilIdle();
    ASSERT_EQ(w->widgetState(), ZelChromeCastWidgetState::hidden);
    // Gives up the test's own reference, so it does not keep the controller alive into the next
    // cast.
    expanded.reset();
    // Lets delayed work from the broken-off scrub run out before the new cast starts.
    sim.advance(2.0);

    startCasting();
    ASSERT_EQ(w->widgetState(), ZelChromeCastWidgetState::mini);
    auto mini =
        std::dynamic_pointer_cast<ZelChromeCastDefaultMiniController>(w->miniControllerInstance());
    ASSERT_TRUE(mini);
    tv->sendMessage("urn:x-cast:zelpy.streamPositionData",
                    R"({"type":"vod","currentTime":150,"details":{"duration":600}})");
    sim.runUntilIdle();
    // 150 of 600 seconds. The bar would miss this value if the old drag still held updates back.
    EXPECT_FLOAT_EQ(parts(*mini).progressBar()->progress(), 0.25f);
}
