/*
 * Lays out stack views of fixed-size boxes and compares the resulting frames under several
 * distributions, alignments and spacings, and after hiding and reordering. The boxes state only an
 * intrinsic size, so their frames come from the stack's arrangement together with the few
 * constraints that pin or size the stack in a container. The tests either call layoutIfNeeded on
 * the container or let the simulated loop run the pending layout, and read frames only after that.
 */
#include "zel/platform/ui/StackView.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// A view with a known natural size, so that the expected frames can be worked out by hand without
// measuring text or images.
class Box : public View {
public:
    Size size;
    Size intrinsicContentSize() const override { return size; }

protected:
    // View::make has to reach the protected constructor, hence the friend declaration.
    friend class View;
    explicit Box(Size s) : size(s) {}
};

std::shared_ptr<Box> box(double w, double h, const char* name) {
    auto b = View::make<Box>(Size{w, h});
    b->accessibilityIdentifier = name;
    return b;
}

// Compares within a millionth of a point, because solved values are floating point and may miss a
// whole number slightly. The trace adds the view's layout description to a failure.
void expectFrame(const ViewPtr& v, const Rect& expected) {
    SCOPED_TRACE(v->layoutDescription());
    Rect f = v->frame();
    EXPECT_NEAR(f.minX(), expected.minX(), 1e-6);
    EXPECT_NEAR(f.minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(f.width(), expected.width(), 1e-6);
    EXPECT_NEAR(f.height(), expected.height(), 1e-6);
}

} // namespace

// Hidden views take neither room nor spacing: in the first case the width is 50 + 4 + 70 = 124,
// and the box 20 high sits centred in 40, at y 10.
TEST(StackViewTest, DistributionsAndAlignmentsGiveTheseFrames) {
    struct Case {
        const char* name;
        LayoutAxis axis;
        // fillEqually divides what the spacing leaves: (280 - 10) / 2 = 135 each. equalSpacing
        // divides the spare length among the gaps: 280 - 180 = 100, so 50 for each of two.
        // equalCentering evens out the distances between centres instead: 20, 140 and 260 are 120
        // apart, while the gaps are 70 and 50.
        StackDistribution distribution;
        // Acts across the axis. In the vertical case the stack is as wide as its widest box, 80,
        // so the box 50 wide starts at x 30 to end at the trailing edge.
        StackAlignment alignment;
        // Equal spacing may exceed this when the stack has a given length, 50 against 4 in the
        // third case. Without a given length the gaps stay at it, and the stack is 50 + 4 + 60 =
        // 114 long.
        double spacing;
        std::optional<Size> stackSize;            // otherwise the stack sizes itself
        std::vector<std::pair<Size, bool>> views; // intrinsic size, hidden
        // These are in the stack's own coordinates and so start at 0, while expectedStack is in
        // the container's and starts at the offsets of 10 that pin it.
        std::vector<Rect> expected;               // visible views, in order
        Rect expectedStack;
    } cases[] = {
        {"fill, centred, hidden member collapses",
         LayoutAxis::horizontal,
         StackDistribution::fill,
         StackAlignment::center,
         4,
         std::nullopt,
         {{{50, 20}, false}, {{60, 30}, true}, {{70, 40}, false}},
         {{0, 10, 50, 20}, {54, 0, 70, 40}},
         {10, 10, 124, 40}},
        {"fill equally, filling across",
         LayoutAxis::horizontal,
         StackDistribution::fillEqually,
         StackAlignment::fill,
         10,
         Size{280, 50},
         {{{50, 20}, false}, {{60, 30}, true}, {{70, 40}, false}},
         {{0, 0, 135, 50}, {145, 0, 135, 50}},
         {10, 10, 280, 50}},
        {"equal spacing, leading",
         LayoutAxis::horizontal,
         StackDistribution::equalSpacing,
         StackAlignment::leading,
         4,
         Size{280, 50},
         {{{50, 20}, false}, {{60, 30}, false}, {{70, 40}, false}, {{10, 10}, true}},
         {{0, 0, 50, 20}, {100, 0, 60, 30}, {210, 0, 70, 40}},
         {10, 10, 280, 50}},
        {"equal spacing packs at the spacing without a width",
         LayoutAxis::horizontal,
         StackDistribution::equalSpacing,
         StackAlignment::leading,
         4,
         std::nullopt,
         {{{50, 20}, false}, {{60, 30}, false}},
         {{0, 0, 50, 20}, {54, 0, 60, 30}},
         {10, 10, 114, 30}},
        {"equal centring",
         LayoutAxis::horizontal,
         StackDistribution::equalCentering,
         StackAlignment::center,
         0,
         Size{300, 50},
         {{{40, 10}, false}, {{60, 10}, false}, {{80, 10}, false}},
         {{0, 20, 40, 10}, {110, 20, 60, 10}, {220, 20, 80, 10}},
         {10, 10, 300, 50}},
        {"vertical, trailing",
         LayoutAxis::vertical,
         StackDistribution::fill,
         StackAlignment::trailing,
         5,
         std::nullopt,
         {{{50, 20}, false}, {{80, 30}, false}},
         {{30, 0, 50, 20}, {0, 25, 80, 30}},
         {10, 10, 80, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform sim;
        auto container = View::create({0, 0, 400, 400});
        auto stack = StackView::create();
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(stack);
        stack->setAxis(c.axis);
        stack->setDistribution(c.distribution);
        stack->setAlignment(c.alignment);
        stack->setSpacing(c.spacing);
        // These two give only the position. Without a stackSize, width and height have to follow
        // from the boxes.
        LayoutConstraint::activate(
            {stack->leadingAnchor().constraintEqualTo(container->leadingAnchor(), 10),
             stack->topAnchor().constraintEqualTo(container->topAnchor(), 10)});
        if (c.stackSize)
            LayoutConstraint::activate(
                {stack->widthAnchor().constraintEqualToConstant(c.stackSize->width),
                 stack->heightAnchor().constraintEqualToConstant(c.stackSize->height)});
        // Hidden views join the stack but not this list, so that its indices match those of the
        // expected frames.
        std::vector<ViewPtr> shown;
        for (const auto& [size, hidden] : c.views) {
            auto v = box(size.width, size.height, "item");
            v->setHidden(hidden);
            stack->addArrangedSubview(v);
            if (!hidden)
                shown.push_back(v);
        }
        container->layoutIfNeeded();
        // Ends the test before the loop below could index past the expected frames.
        ASSERT_EQ(shown.size(), c.expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            expectFrame(shown[i], c.expected[i]);
        expectFrame(stack, c.expectedStack);
        // Right frames are not enough: the layout must also leave the log empty.
        EXPECT_TRUE(sim.log().entries().empty());
    }
}

// Takes one stack through several steps, each starting from the arrangement the step before left,
// so their order matters. No general spacing is set; the gap of 4 comes from the custom spacing
// alone.
TEST(StackViewTest, ArrangementFollowsHidingCustomSpacingAndReordering) {
    SimPlatform sim;
    auto container = View::create({0, 0, 400, 100});
    auto elapsed = box(40, 20, "elapsed");
    auto live = box(30, 20, "live");
    auto duration = box(50, 20, "duration");
    auto stack = StackView::create({live, duration});
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(stack);
    LayoutConstraint::activate(
        {stack->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
         stack->centerYAnchor().constraintEqualTo(container->centerYAnchor())});
    // The spacing belongs to live and applies after it, so it goes along when live moves: duration
    // starts at 30 + 4 = 34 now, and at 40 + 30 + 4 = 74 once elapsed stands in front.
    stack->setCustomSpacing(4, live.get());
    container->layoutIfNeeded();
    expectFrame(live, {0, 0, 30, 20});
    expectFrame(duration, {34, 0, 50, 20});

    // Moved to the front, as the elapsed label is when a stream turns live.
    stack->insertArrangedSubview(elapsed, 0);
    // From here on nobody calls layoutIfNeeded: each change must itself schedule the layout that
    // the loop then runs.
    sim.runUntilIdle();
    expectFrame(elapsed, {0, 0, 40, 20});
    expectFrame(live, {40, 0, 30, 20});
    expectFrame(duration, {74, 0, 50, 20});

    live->setHidden(true);
    sim.runUntilIdle();
    expectFrame(duration, {40, 0, 50, 20}); // no spacing is left for a hidden view
    EXPECT_EQ(stack->frame().width(), 90);

    live->setHidden(false);
    // This gives up the place in the row, not the parent: elapsed stays a subview but no longer
    // pushes live, which goes back to x 0.
    stack->removeArrangedSubview(elapsed.get());
    sim.runUntilIdle();
    EXPECT_EQ(elapsed->superview(), stack) << "still a subview";
    expectFrame(live, {0, 0, 30, 20});
    EXPECT_EQ(stack->arrangedSubviews().back(), duration);

    // Leaving the superview also takes the view out of the arrangement. live is then the last one,
    // and its custom spacing adds nothing behind it: the width is 30, not 34.
    duration->removeFromSuperview();
    sim.runUntilIdle();
    EXPECT_EQ(stack->arrangedSubviews().size(), 1u);
    EXPECT_EQ(stack->frame().width(), 30);
}

// Nothing pins a stack whose views are all hidden: beside a view that takes any width, the
// solver was free to hand the stack part of the row. It folds to nothing unless told otherwise.
TEST(StackViewTest, AStackWithNothingShownFoldsAlongItsAxis) {
    struct Case {
        const char* name;
        LayoutAxis axis;
        bool empty;
    } cases[] = {
        {"all hidden, horizontal", LayoutAxis::horizontal, false},
        {"all hidden, vertical", LayoutAxis::vertical, false},
        {"no views", LayoutAxis::horizontal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform sim;
        auto container = View::create({0, 0, 300, 200});
        auto label = box(40, 20, "label");
        auto stack = c.empty ? StackView::create({}) : StackView::create({label});
        stack->setAxis(c.axis);
        // In the case without views the label is in no stack, so this changes nothing there.
        label->setHidden(true);
        auto filler = View::create(); // no size of its own, as a slider's length
        filler->setTranslatesAutoresizingMaskIntoConstraints(false);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(stack);
        container->addSubview(filler);
        // Stack and filler are chained edge to edge along the container, so their lengths add up
        // to 300 across or 200 down. A length wrongly given to the stack would be missing from the
        // filler, which is why both are checked.
        const bool across = c.axis == LayoutAxis::horizontal;
        if (across)
            LayoutConstraint::activate(
                {stack->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                 stack->topAnchor().constraintEqualTo(container->topAnchor()),
                 filler->leadingAnchor().constraintEqualTo(stack->trailingAnchor()),
                 filler->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
                 filler->topAnchor().constraintEqualTo(container->topAnchor()),
                 filler->heightAnchor().constraintEqualToConstant(10)});
        else
            LayoutConstraint::activate(
                {stack->topAnchor().constraintEqualTo(container->topAnchor()),
                 stack->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                 filler->topAnchor().constraintEqualTo(stack->bottomAnchor()),
                 filler->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
                 filler->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                 filler->widthAnchor().constraintEqualToConstant(10)});
        container->layoutIfNeeded();
        EXPECT_EQ(across ? stack->frame().width() : stack->frame().height(), 0);
        EXPECT_EQ(across ? filler->frame().width() : filler->frame().height(), across ? 300 : 200);

        if (!c.empty) {
            // Shown again, the view takes its place as before.
            label->setHidden(false);
            container->layoutIfNeeded();
            // The label's natural length along the axis is 40 across or 20 down, and the filler
            // has to give it up.
            EXPECT_EQ(across ? stack->frame().width() : stack->frame().height(), across ? 40 : 20);
        }
    }
}
