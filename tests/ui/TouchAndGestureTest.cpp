/*
 * Drives simulated touches through hit testing, controls and gesture recognisers, and records what
 * each of them reports. Hit testing picks the view for a touch, and recognisers on that view and
 * on its ancestors compete with controls for it. Handlers append to local lists or counters, which
 * the tests compare and clear between steps. Waits run on the virtual clock, often one just short
 * of a limit and one just past it. The pauses of a second keep a tap from being counted together
 * with earlier ones.
 */
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

TEST(TouchAndGestureTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    SimPlatform sim;
    auto root = View::create({0, 0, 200, 200});
    auto below = View::create({0, 0, 200, 200});
    auto above = View::create({50, 50, 100, 100});
    root->addSubview(below);
    root->addSubview(above);
    // This point lies in both subviews, whereas (10, 10) lies only in the lower one.
    EXPECT_EQ(root->hitTest({60, 60}), above) << "later subviews lie above";
    EXPECT_EQ(root->hitTest({10, 10}), below);
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {{"hidden", [&] { above->setHidden(true); }},
                 {"alpha 0", [&] { above->setAlpha(0); }},
                 {"interaction off", [&] { above->setUserInteractionEnabled(false); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view, so all three properties are put back first. Were it still
        // hidden, the later cases would pass whatever their own change did.
        above->setHidden(false);
        above->setAlpha(1);
        above->setUserInteractionEnabled(true);
        c.change();
        EXPECT_EQ(root->hitTest({60, 60}), below);
    }
}

TEST(TouchAndGestureTest, MultiTapRecognisersWaitForHigherCountsOnTheVirtualClock) {
    SimPlatform sim;
    // The interval is static, not set per recogniser. The waits of 0.29 and 0.31 seconds below lie
    // on either side of it.
    TapGestureRecognizer::setMultiTapInterval(0.3);
    auto root = View::create({0, 0, 300, 300});
    auto area = View::create({0, 0, 150, 300});
    root->addSubview(area);
    std::vector<int> fired;
    std::vector<std::shared_ptr<TapGestureRecognizer>> recognizers;
    // Counts down so that the list already holds the higher counts when a recogniser is made: 3
    // waits for none, 2 waits for 3, and 1 waits for 3 and 2.
    for (int taps = 3; taps >= 1; --taps) {
        auto r = TapGestureRecognizer::create(taps);
        r->addAction([&fired, taps](GestureRecognizer&) { fired.push_back(taps); });
        for (const auto& higher : recognizers)
            r->requireToFail(higher);
        area->addGestureRecognizer(r);
        recognizers.push_back(r);
    }
    TouchSimulator touches(root);

    touches.tap({40, 40});
    EXPECT_TRUE(fired.empty()) << "single tap waits for the double";
    sim.advance(0.29);
    EXPECT_TRUE(fired.empty());
    // In all 0.31 seconds have passed without another tap, so the double and triple recognisers
    // fail and the single tap is let through.
    sim.advance(0.02);
    EXPECT_EQ(fired, std::vector<int>{1});

    fired.clear();
    sim.advance(1);
    touches.multiTap({40, 40}, 2);
    // Two taps could still become three, so the double tap waits out the interval too. The single
    // tap must not fire beside it.
    sim.advance(0.31);
    EXPECT_EQ(fired, std::vector<int>{2});

    fired.clear();
    sim.advance(1);
    touches.multiTap({40, 40}, 3);
    EXPECT_EQ(fired, std::vector<int>{3}) << "the highest count fires at once";
    // No lower count may follow late once the triple tap has fired.
    sim.advance(1);
    EXPECT_EQ(fired, std::vector<int>{3});
    // Index 2 is the single-tap recogniser, made last. It knows the place of the touch although it
    // did not fire, and as the area starts at the root's origin, 40 stays 40.
    EXPECT_EQ(recognizers[2]->location(area.get()).x, 40);
}

TEST(TouchAndGestureTest, ButtonsGetTheirTapsInsideATapArea) {
    SimPlatform sim;
    auto root = View::create({0, 0, 300, 300});
    auto button = Button::create();
    button->setFrame({100, 100, 50, 50});
    root->addSubview(button);
    int areaTaps = 0;
    auto tap = TapGestureRecognizer::create();
    tap->addAction([&](GestureRecognizer&) { ++areaTaps; });
    root->addGestureRecognizer(tap);
    std::vector<unsigned> events;
    // Only the lifetime of this object matters: the button calls the handler while it exists,
    // without keeping it alive.
    auto owner = std::make_shared<int>(0);
    button->addTarget(
        owner, [&](Control&, unsigned e) { events.push_back(e); },
        touchDown | touchUpInside | touchUpOutside);
    TouchSimulator touches(root);

    touches.tap(*button);
    EXPECT_EQ(events, (std::vector<unsigned>{touchDown, touchUpInside}));
    // The recogniser sits on the button's superview and must leave the touch to the button.
    EXPECT_EQ(areaTaps, 0);
    touches.tap({10, 10});
    EXPECT_EQ(areaTaps, 1);

    events.clear();
    // The point is in the button's coordinates, so the touch starts at its centre, (125, 125) in
    // the root. The move to (290, 290) takes it well outside.
    auto t = touches.touchDown(*button, {25, 25});
    EXPECT_TRUE(button->isHighlighted());
    touches.moveTo(t, {290, 290});
    touches.release(t);
    EXPECT_EQ(events, (std::vector<unsigned>{touchDown, touchUpOutside}));

    events.clear();
    owner.reset();
    button->sendActions(touchUpInside);
    EXPECT_TRUE(events.empty()) << "the target is gone";
    unsigned streamed = 0;
    auto sub =
        button->controlEvents(touchUpInside).subscribe([&](const unsigned& e) { streamed = e; });
    // Two events go out in one mask, but the subscriber receives only the bit it asked for.
    button->sendActions(touchUpInside | valueChanged);
    EXPECT_EQ(streamed, touchUpInside);
    sub->dispose();
}

// A control drawn from plain views inside it (a content view holding image and text): the hit
// view is then one of those, and the surrounding tap area must still leave the touch to the
// control and to the control's own recognisers, which may wait for their multi-tap partners.
TEST(TouchAndGestureTest, TapsOnTheViewsInsideAControlAreTheControls) {
    SimPlatform sim;
    TapGestureRecognizer::setMultiTapInterval(0.3);
    auto root = View::create({0, 0, 300, 300});
    auto area = View::create({0, 0, 300, 300});
    root->addSubview(area);
    auto control = Button::create();
    control->setFrame({100, 100, 60, 60});
    // Covers the whole control, so that a touch on the control hits this view instead.
    auto inner = View::create({0, 0, 60, 60});
    control->addSubview(inner);
    area->addSubview(control);
    int areaTaps = 0;
    auto areaTap = TapGestureRecognizer::create();
    areaTap->addAction([&](GestureRecognizer&) { ++areaTaps; });
    area->addGestureRecognizer(areaTap);
    std::vector<int> fired;
    auto doubleTap = TapGestureRecognizer::create(2);
    doubleTap->addAction([&](GestureRecognizer&) { fired.push_back(2); });
    auto singleTap = TapGestureRecognizer::create(1);
    singleTap->addAction([&](GestureRecognizer&) { fired.push_back(1); });
    // A single tap on the control therefore comes out only after the interval, and a double tap
    // does not report a single one as well.
    singleTap->requireToFail(doubleTap);
    control->addGestureRecognizer(doubleTap);
    control->addGestureRecognizer(singleTap);
    TouchSimulator touches(root);
    // The test rests on this: if the control itself were hit, touches on an inner view would not
    // be tried at all.
    ASSERT_EQ(root->hitTest({130, 130}), inner);

    touches.tap({130, 130});
    sim.advance(0.31);
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_EQ(areaTaps, 0) << "the area took a tap on the control";

    fired.clear();
    sim.advance(1);
    touches.multiTap({130, 130}, 2);
    sim.advance(0.31);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_EQ(areaTaps, 0);

    sim.advance(1);
    // The area's recogniser was told to wait for no other, so its count can be read without
    // advancing the clock.
    touches.tap({20, 20});
    EXPECT_EQ(areaTaps, 1) << "beside the control the area still gets its taps";
    // The interval is static and would otherwise stay at 0.3 for tests that run later in the
    // process.
    TapGestureRecognizer::setMultiTapInterval(0.35);
}

// A double-tap area inside a view whose single tap waits for the area's failure: once the area
// has had its double tap, it keeps its recognised state until touched again, and that old
// recognition must not cost the outer view its next single taps.
TEST(TouchAndGestureTest, ARecognitionInAnEarlierGestureHoldsNoLaterOneBack) {
    SimPlatform sim;
    TapGestureRecognizer::setMultiTapInterval(0.3);
    auto root = View::create({0, 0, 300, 300});
    auto area = View::create({0, 0, 100, 300});
    root->addSubview(area);
    std::vector<std::string> fired;
    auto doubleTap = TapGestureRecognizer::create(2);
    doubleTap->addAction([&](GestureRecognizer&) { fired.push_back("area double"); });
    area->addGestureRecognizer(doubleTap);
    auto singleTap = TapGestureRecognizer::create(1);
    singleTap->addAction([&](GestureRecognizer&) { fired.push_back("outer single"); });
    // The dependency crosses views: the outer recogniser waits for one that gets only touches
    // inside the area, where x is below 100.
    singleTap->requireToFail(doubleTap);
    root->addGestureRecognizer(singleTap);
    TouchSimulator touches(root);

    touches.multiTap({50, 50}, 2);
    sim.advance(1);
    EXPECT_EQ(fired, std::vector<std::string>{"area double"});
    // Makes sure the old recognition is really still there, since without it the next step would
    // prove nothing.
    ASSERT_EQ(doubleTap->state(), GestureState::ended);

    fired.clear();
    // This touch is outside the area, so doubleTap gets no part of it and keeps its ended state.
    // The single tap must treat it as no obstacle.
    touches.tap({200, 50});
    sim.advance(1);
    EXPECT_EQ(fired, std::vector<std::string>{"outer single"}) << "beside the area";

    fired.clear();
    // This touch does reach doubleTap, which may yet get its second tap, so the wait applies
    // again.
    touches.tap({50, 50});
    sim.advance(0.29);
    EXPECT_TRUE(fired.empty()) << "on the area the single tap still waits for the double";
    sim.advance(0.02);
    EXPECT_EQ(fired, std::vector<std::string>{"outer single"});

    fired.clear();
    touches.multiTap({50, 50}, 2);
    sim.advance(1);
    EXPECT_EQ(fired, std::vector<std::string>{"area double"}) << "one gesture, one recogniser";
    TapGestureRecognizer::setMultiTapInterval(0.35);
}

TEST(TouchAndGestureTest, PanBeginsAfterItsDistanceAndTakesTheTouchFromTheControlBelow) {
    SimPlatform sim;
    auto root = View::create({0, 0, 300, 300});
    auto control = Control::create({0, 0, 300, 300});
    root->addSubview(control);
    std::vector<unsigned> controlEvents;
    control->addAction([&](Control&, unsigned e) { controlEvents.push_back(e); },
                       touchDown | touchCancel | touchUpInside);
    auto pan = PanGestureRecognizer::create();
    std::vector<GestureState> states;
    Point translation;
    // pan is captured by reference, because a copied shared pointer inside its own action would
    // keep the recogniser alive. Each report overwrites translation, so the last one remains.
    pan->addAction([&](GestureRecognizer& r) {
        states.push_back(r.state());
        translation = pan->translation(root.get());
    });
    control->addGestureRecognizer(pan);
    TouchSimulator touches(root);

    auto t = touches.touchDown({50, 50});
    touches.moveTo(t, {55, 50});
    EXPECT_TRUE(states.empty()) << "5 points is below the minimum distance";
    // At 20 points from the start the pan begins; the next move is then reported as a change.
    touches.moveTo(t, {70, 50});
    touches.moveTo(t, {150, 80});
    touches.release(t);
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::changed,
                                                 GestureState::ended}));
    // Counted from where the touch went down, (50, 50) to (150, 80), not from where the pan began.
    EXPECT_EQ(translation, (Point{100, 30}));
    // When the pan begins, the control's touch is cancelled, so the release brings no
    // touchUpInside.
    EXPECT_EQ(controlEvents, (std::vector<unsigned>{touchDown, touchCancel}));

    states.clear();
    controlEvents.clear();
    touches.tap({20, 20});
    EXPECT_TRUE(states.empty()) << "a tap is no pan";
    EXPECT_EQ(controlEvents, (std::vector<unsigned>{touchDown, touchUpInside}));
}

TEST(TouchAndGestureTest, LongPressBeginsAfterItsDurationOnTheVirtualClock) {
    SimPlatform sim;
    auto root = View::create({0, 0, 300, 300});
    auto press = LongPressGestureRecognizer::create();
    std::vector<GestureState> states;
    press->addAction([&](GestureRecognizer& r) { states.push_back(r.state()); });
    root->addGestureRecognizer(press);
    TouchSimulator touches(root);

    auto t = touches.touchDown({100, 100});
    // The press duration is left at its default, and 0.49 and then 0.51 seconds in all lie on
    // either side of it.
    sim.advance(0.49);
    EXPECT_TRUE(states.empty());
    sim.advance(0.02);
    EXPECT_EQ(states, std::vector<GestureState>{GestureState::began});
    // Once the press has begun it may wander: 30 points count as a change here, while 20 points
    // before it has begun make it fail in the second case below.
    touches.moveTo(t, {130, 100});
    touches.release(t);
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::changed,
                                                 GestureState::ended}));
    EXPECT_EQ(press->location(root.get()), (Point{130, 100}));

    struct Case {
        const char* name;
        // The touch is passed in because each case puts down a new one.
        std::function<void(const std::shared_ptr<Touch>&)> interrupt;
    } cases[] = {
        {"released early", [&](const auto& touch) { touches.release(touch); }},
        {"moved too far",
         [&](const auto& touch) {
             touches.moveTo(touch, {100, 120});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        t = touches.touchDown({100, 100});
        // Still short of the duration, so the interruption meets a press that has not begun. The
        // full second afterwards would let it begin if it had not failed.
        sim.advance(0.3);
        c.interrupt(t);
        sim.advance(1);
        touches.release(t);
        EXPECT_TRUE(states.empty());
        EXPECT_EQ(press->state(), GestureState::failed);
    }
}
