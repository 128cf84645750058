/*
 * Measures text with fonts and labels, then samples view and layer animations on a simulated
 * clock. Each animated view has model values, which the code sets, and presentation values, which
 * move as the clock is advanced. Completions report true after the full duration and false when
 * the animation is replaced or removed. The tests therefore alternate between advancing the clock,
 * reading the presentation and comparing the list of completions so far.
 */
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

TEST(TextAndAnimationTest, LabelMeasuresWithTheRobotoCondensedFiles) {
    SimPlatform sim;
    auto bold = Font::named("RobotoCondensed-Bold", 20);
    auto regular = Font::named("RobotoCondensed-Regular", 12);
    // Both fonts are dereferenced below, so one that is not found ends the test here.
    ASSERT_TRUE(bold && regular);
    EXPECT_EQ(bold->name(), "RobotoCondensed-Bold");
    // The regular face is first brought to the same 20 points, so that size cannot account for the
    // difference.
    EXPECT_GT(bold->width("LIVE"), regular->withSize(20).width("LIVE"));
    EXPECT_FALSE(Font::named("NoSuchFont", 12));
    EXPECT_EQ(Font::namedOrSystem("NoSuchFont", 12), Font::systemFont(12));

    auto label = Label::create();
    label->setFont(*bold);
    label->setText("12:34");
    Size size = label->intrinsicContentSize();
    // Rounded up to whole pixels of the 2x screen.
    EXPECT_EQ(size.width, std::ceil(bold->width("12:34") * 2) / 2);
    EXPECT_EQ(size.height, std::ceil(bold->lineHeight() * 2) / 2);

    auto root = View::create({0, 0, 300, 100});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(label);
    LayoutConstraint::activate(
        {label->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -8),
         label->topAnchor().constraintEqualTo(root->topAnchor())});
    root->layoutIfNeeded();
    // The trailing edge lies 8 inside the root, at 292, and the intrinsic width extends to the
    // left from there.
    EXPECT_EQ(label->frame(), Rect(292 - size.width, 0, size.width, size.height));

    label->setText("A long title that cannot fit");
    label->setNumberOfLines(1);
    label->setFrame({0, 0, 80, 30});
    // The label leaves constraint layout, so the width of 80 just set is what the title has to
    // fit.
    label->setTranslatesAutoresizingMaskIntoConstraints(true);
    auto lines = label->displayedLines();
    ASSERT_EQ(lines.size(), 1u);
    // The ellipsis takes three bytes in UTF-8, hence the last three bytes of the string.
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 3), "\u2026");
    EXPECT_LE(lines[0].width, 80);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.75);
    // The title is too long for 80 points even when shrunk this far, so the scale stops at the
    // minimum.
    EXPECT_DOUBLE_EQ(label->displayedFontScale(), 0.75);

    // Zero lifts the line limit, so the text wraps at 60 points and needs more than two lines.
    label->setNumberOfLines(0);
    label->setText("one two three four five six");
    EXPECT_GT(label->intrinsicContentSizeForWidth(60).height, size.height * 2);
}

TEST(TextAndAnimationTest, AnimationsFollowTheLoopClockAndReportInterruption) {
    SimPlatform sim;
    auto view = View::create({0, 0, 100, 100});
    std::vector<bool> first, second;
    View::animate(
        0.5,
        [&] {
            view->setAlpha(0);
            view->setFrame({100, 0, 100, 100});
        },
        [&](bool finished) { first.push_back(finished); });
    EXPECT_EQ(view->alpha(), 0) << "the model changes at once";
    EXPECT_EQ(view->presentation().alpha, 1);
    sim.advance(0.25);
    EXPECT_NEAR(view->presentation().alpha, 0.5, 1e-9) << "ease in-out is symmetric";
    EXPECT_NEAR(view->presentation().frame.minX(), 50, 1e-9);
    sim.advance(0.25);
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_EQ(view->presentation().alpha, 0);

    View::animate(
        0.4, [&] { view->setAlpha(1); }, [&](bool f) { first.push_back(f); });
    sim.advance(0.1);
    // Takes over alpha after 0.1 of 0.4 seconds: the earlier completion gets false, and the new
    // animation runs for 0.4 seconds of its own.
    View::animate(
        0.4, [&] { view->setAlpha(0.2); }, [&](bool f) { second.push_back(f); });
    sim.runUntilIdle();
    EXPECT_EQ(first, (std::vector<bool>{true, false}));
    sim.advance(0.4);
    EXPECT_EQ(second, std::vector<bool>{true});

    // With animations off the change shows at once rather than after a second, yet the completion
    // still reports true. The switch is static, so it is turned on again right after the call.
    View::setAnimationsEnabled(false);
    View::animate(
        1, [&] { view->setAlpha(0.7); }, [&](bool f) { second.push_back(f); });
    View::setAnimationsEnabled(true);
    EXPECT_EQ(view->presentation().alpha, 0.7);
    sim.runUntilIdle();
    EXPECT_EQ(second, (std::vector<bool>{true, true}));
}

// A fade whose completion removes the view (a layer faded out, then dropped) is cut short when
// the host stops its loop: the view must not keep itself alive through its own animation.
TEST(TextAndAnimationTest, AViewAnimatingWhenTheLoopGoesIsReleased) {
    std::weak_ptr<View> gone;
    {
        // Declared before the view and so destroyed after it. By then the two closures below still
        // hold strong copies of the view, and the end of the loop has to let go of them.
        SimPlatform sim;
        auto view = View::create({0, 0, 10, 10});
        gone = view;
        View::animate(
            0.3, [view] { view->setAlpha(0); }, [view](bool) { view->removeFromSuperview(); });
        sim.advance(0.1);
        EXPECT_TRUE(view->hasRunningAnimations());
    }
    EXPECT_TRUE(gone.expired());
}

TEST(TextAndAnimationTest, LayerAnimationGroupsMovePositionAndBoundsTogether) {
    SimPlatform sim;
    auto view = View::create({0, 0, 100, 50});
    std::vector<bool> completions;
    LayerAnimationGroup group;
    group.duration = 0.5;
    // Positions are centres: (50, 25) is the middle of the 100 by 50 view.
    group.positionFrom = Point{50, 25};
    group.positionTo = Point{250, 125};
    group.boundsFrom = Rect{0, 0, 100, 50};
    group.boundsTo = Rect{0, 0, 300, 150};
    group.completion = [&](bool finished) { completions.push_back(finished); };
    view->layer().addAnimation(group, "move");

    sim.advance(0.125);
    // Linear, and a quarter of the way; the loop clock counts from 1970, hence the tolerance.
    Point position = view->layer().presentationPosition();
    EXPECT_NEAR(position.x, 100, 1e-4);
    EXPECT_NEAR(position.y, 50, 1e-4);
    // The frame follows from both animated values: the size is 100 + 200 / 4 = 150 by 50 + 100 / 4
    // = 75, and around the centre (100, 50) that puts the origin at (25, 12.5).
    Rect frame = view->presentation().frame;
    EXPECT_NEAR(frame.minX(), 25, 1e-4);
    EXPECT_NEAR(frame.minY(), 12.5, 1e-4);
    EXPECT_NEAR(frame.width(), 150, 1e-4);
    EXPECT_NEAR(frame.height(), 75, 1e-4);
    EXPECT_EQ(view->frame(), Rect(0, 0, 100, 50)) << "the model stays";
    EXPECT_TRUE(view->hasRunningAnimations());
    sim.advance(0.375);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(view->layer().hasAnimation("move"));
    // A finished group is removed, and the presentation falls back to the model, which never
    // moved.
    EXPECT_EQ(view->presentation().frame, Rect(0, 0, 100, 50));

    view->layer().addAnimation(group, "move");
    sim.advance(0.25);
    view->layer().addAnimation(group, "move");
    // The clock is not advanced to the end of the new group, so the one completion added is the
    // false of the group it replaced.
    sim.runUntilIdle();
    EXPECT_EQ(completions, (std::vector<bool>{true, false})) << "replaced under the same key";
    view->layer().addAnimation(group, "other");
    // The groups under "move" and "other" are both still running, hence two more false entries,
    // and nothing further after the extra second.
    view->layer().removeAllAnimations();
    sim.advance(1);
    EXPECT_EQ(completions, (std::vector<bool>{true, false, false, false}));
}
