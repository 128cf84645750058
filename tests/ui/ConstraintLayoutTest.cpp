/*
 * Checks the constraint solver by building small view trees, running a layout pass and comparing
 * frames with exact expected values. Constraints are created inactive, take any priority next, and
 * are then activated once their views share a tree. A pass is run directly with layoutIfNeeded or
 * left to the simulated loop, and its frames are in the coordinates of each view's parent. Several
 * tests also read the simulated platform's log, where constraints that cannot be met are reported.
 */
#include "zel/platform/ui/View.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// Joins the parent before it returns, so that the caller can activate constraints between the two
// at once. The view has no constraints of its own yet, and the name is what identifies it in a
// logged conflict.
ViewPtr constrained(const ViewPtr& parent, const std::string& name) {
    auto v = View::create();
    v->accessibilityIdentifier = name;
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(v);
    return v;
}

// The target may be a view or a layout guide. A positive inset shrinks the view on each side,
// hence the negated trailing and bottom constants: 10 inside a width of 400 leaves 380.
void pin(const ViewPtr& v, const std::shared_ptr<LayoutItem>& to, double inset = 0) {
    LayoutConstraint::activate({
        v->leadingAnchor().constraintEqualTo(to->leadingAnchor(), inset),
        v->trailingAnchor().constraintEqualTo(to->trailingAnchor(), -inset),
        v->topAnchor().constraintEqualTo(to->topAnchor(), inset),
        v->bottomAnchor().constraintEqualTo(to->bottomAnchor(), -inset),
    });
}

struct LayoutCase {
    const char* name;
    Rect container;
    // Builds the layout and returns the view whose frame is checked.
    std::function<ViewPtr(const ViewPtr& container)> build;
    // Relative to the parent of the returned view, which need not be the container.
    Rect expected;
};

} // namespace

TEST(ConstraintLayoutTest, ProducesExactFramesForTheLayoutsTheComponentUses) {
    const LayoutCase cases[] = {
        {"pinning with constants",
         {0, 0, 320, 180},
         [](const ViewPtr& c) {
             // The right edge lies at 320 - 8 = 312, so x is 312 - 36 = 276. The height is tied to
             // the width and follows it to 36.
             auto v = constrained(c, "close");
             LayoutConstraint::activate({
                 v->topAnchor().constraintEqualTo(c->topAnchor(), 8),
                 v->trailingAnchor().constraintEqualTo(c->trailingAnchor(), -8),
                 v->widthAnchor().constraintEqualToConstant(36),
                 v->heightAnchor().constraintEqualTo(v->widthAnchor()),
             });
             return v;
         },
         {276, 8, 36, 36}},
        {"centre with a multiplier is measured in the container's own space",
         {100, 40, 400, 200},
         [](const ViewPtr& c) {
             // The multiplier scales the container's centre as seen from inside, 400 / 2 = 200, to
             // 110; half of 40 less gives x 90. The container's own origin of 100 must not enter
             // the sum.
             auto v = constrained(c, "seek");
             LayoutConstraint::activate({
                 LayoutConstraint::create(v, LayoutAttribute::centerX, LayoutRelation::equal, c,
                                          LayoutAttribute::centerX, 0.55, 0),
                 v->centerYAnchor().constraintEqualTo(c->centerYAnchor()),
                 v->widthAnchor().constraintEqualToConstant(40),
                 v->heightAnchor().constraintEqualToConstant(40),
             });
             return v;
         },
         {90, 80, 40, 40}},
        {"cross-axis ratios",
         {0, 0, 400, 300},
         [](const ViewPtr& c) {
             // Heights here depend on widths, so the two axes cannot be solved apart: 400 * 0.9 =
             // 360, then 360 * 0.50625 = 182.25, then a quarter of that, 45.5625. The picture sits
             // in the corner of its parent, so its origin is zero.
             auto frame = constrained(c, "frame");
             auto picture = constrained(frame, "picture");
             LayoutConstraint::activate({
                 frame->centerXAnchor().constraintEqualTo(c->centerXAnchor()),
                 frame->centerYAnchor().constraintEqualTo(c->centerYAnchor()),
                 frame->widthAnchor().constraintEqualTo(c->widthAnchor(), 0.9),
                 frame->heightAnchor().constraintEqualTo(frame->widthAnchor(), 0.50625),
                 picture->heightAnchor().constraintEqualTo(frame->heightAnchor(), 0.25),
                 picture->widthAnchor().constraintEqualTo(picture->heightAnchor()),
                 picture->leadingAnchor().constraintEqualTo(frame->leadingAnchor()),
                 picture->topAnchor().constraintEqualTo(frame->topAnchor()),
             });
             return picture;
         },
         {0, 0, 45.5625, 45.5625}},
        {"a required cap beats a 999 equality",
         {0, 0, 1000, 600},
         [](const ViewPtr& c) {
             // The equality asks for 1000 but yields to the required limit of 720. Since 999 is
             // still strong, the width goes as far as the limit allows: 720 wide, 405 high,
             // centred at x 140 and y 97.5.
             auto content = constrained(c, "content");
             auto width = content->widthAnchor().constraintEqualTo(c->widthAnchor());
             // Lowered before activation; left required, the equality would contradict the cap.
             width->setPriority(999);
             LayoutConstraint::activate({
                 width,
                 content->widthAnchor().constraintLessThanOrEqualToConstant(720),
                 content->heightAnchor().constraintEqualTo(content->widthAnchor(), 0.5625),
                 content->centerXAnchor().constraintEqualTo(c->centerXAnchor()),
                 content->centerYAnchor().constraintEqualTo(c->centerYAnchor()),
             });
             return content;
         },
         {140, 97.5, 720, 405}},
        {"a guide's edge as a centre target",
         {0, 0, 600, 300},
         [](const ViewPtr& c) {
             // The guide takes part in the solving without being a view. Its trailing edge is at
             // 600 * 0.35 = 210, so a 140-wide tile centred there starts at 140; vertically, 150 -
             // 68.5 gives 81.5.
             auto column = LayoutGuide::create();
             c->addLayoutGuide(column);
             auto tile = constrained(c, "replayTile");
             LayoutConstraint::activate({
                 column->leadingAnchor().constraintEqualTo(c->leadingAnchor()),
                 column->widthAnchor().constraintEqualTo(c->widthAnchor(), 0.35),
                 column->topAnchor().constraintEqualTo(c->topAnchor()),
                 column->bottomAnchor().constraintEqualTo(c->bottomAnchor()),
                 tile->centerXAnchor().constraintEqualTo(column->trailingAnchor()),
                 tile->centerYAnchor().constraintEqualTo(column->centerYAnchor()),
                 tile->widthAnchor().constraintEqualToConstant(140),
                 tile->heightAnchor().constraintEqualToConstant(137),
             });
             return tile;
         },
         {140, 81.5, 140, 137}},
        {"inequalities with optional preferences",
         {0, 0, 300, 500},
         [](const ViewPtr& c) {
             // Centred in 500, a height of 400 spans 50 to 450, inside both the limits of 20 and
             // 480, so the optional height is met in full. In a shorter container it would be the
             // height that gives way, being weaker than the top and bottom limits.
             auto dialog = constrained(c, "dialog");
             auto height = dialog->heightAnchor().constraintEqualToConstant(400);
             height->setPriority(750);
             auto top = dialog->topAnchor().constraintGreaterThanOrEqualTo(c->topAnchor(), 20);
             top->setPriority(751);
             LayoutConstraint::activate({
                 height,
                 top,
                 dialog->bottomAnchor().constraintLessThanOrEqualTo(c->bottomAnchor(), -20),
                 dialog->centerYAnchor().constraintEqualTo(c->centerYAnchor()),
                 dialog->leadingAnchor().constraintEqualTo(c->leadingAnchor()),
                 dialog->widthAnchor().constraintEqualTo(c->widthAnchor(), 1, -20),
             });
             return dialog;
         },
         {0, 50, 280, 400}},
        {"safe-area and margins guides",
         {0, 0, 400, 200},
         [](const ViewPtr& c) {
             // The insets run top, left, bottom, right. The button's right edge is 400 - 44 - 8 =
             // 348 and its bottom 200 - 21 = 179, which puts a 20-point square at 328, 159.
             c->setSafeAreaInsets({0, 44, 21, 44});
             auto close = constrained(c, "close");
             auto label = constrained(c, "label");
             // The label gets a leading edge and nothing else. The empty log checked afterwards
             // shows that an underdetermined view is not reported as a conflict.
             LayoutConstraint::activate({
                 close->trailingAnchor().constraintEqualTo(
                     c->safeAreaLayoutGuide()->trailingAnchor(), -8),
                 close->bottomAnchor().constraintEqualTo(c->safeAreaLayoutGuide()->bottomAnchor()),
                 close->widthAnchor().constraintEqualToConstant(20),
                 close->heightAnchor().constraintEqualToConstant(20),
                 label->leadingAnchor().constraintEqualTo(c->layoutMarginsGuide()->leadingAnchor()),
             });
             return close;
         },
         {328, 159, 20, 20}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new platform for each case keeps one case's log entries from failing the next.
        SimPlatform sim;
        auto root = View::create({0, 0, 1000, 1000});
        auto container = View::create(tc.container);
        root->addSubview(container);
        auto checked = tc.build(container);
        root->layoutIfNeeded();
        EXPECT_EQ(checked->frame(), tc.expected);
        EXPECT_TRUE(sim.log().entries().empty());
    }
}

TEST(ConstraintLayoutTest, LayoutFollowsContainerResizesAndRunsAtTheEndOfTheLoopTurn) {
    SimPlatform sim;
    auto root = View::create({0, 0, 400, 300});
    auto child = constrained(root, "child");
    pin(child, root, 10);
    auto grandchild = constrained(child, "grandchild");
    // The margins guide insets the child by 8 on each side, so the grandchild is 380 - 16 = 364
    // wide and 280 - 16 = 264 high, at 8, 8 inside the child.
    pin(grandchild, child->layoutMarginsGuide());
    sim.runUntilIdle();
    EXPECT_EQ(child->frame(), Rect(10, 10, 380, 280));
    EXPECT_EQ(grandchild->frame(), Rect(8, 8, 364, 264));

    // Changing the frame leaves the children as they were until the loop runs. The pass then
    // carries the new size down both levels: 200 - 20 = 180 for the child, 180 - 16 = 164 for the
    // grandchild.
    root->setFrame({0, 0, 200, 100});
    EXPECT_EQ(child->frame(), Rect(10, 10, 380, 280)) << "not before the layout pass";
    sim.runUntilIdle();
    EXPECT_EQ(child->frame(), Rect(10, 10, 180, 80));
    EXPECT_EQ(grandchild->frame(), Rect(8, 8, 164, 64));
}

namespace {

// Switches between two stored constraint sets by the shape of its bounds, as the size-class
// driven views of the component do on every layout pass.
class SwitchingView : public View {
public:
    std::vector<LayoutConstraintPtr> portrait, landscape;
    ViewPtr badge;
    int passes = 0;

    void layoutSubviews() override {
        ++passes;
        bool wide = bounds().width() > bounds().height();
        // The outgoing set goes first, so that the two never hold together: their widths and
        // heights contradict each other. Square bounds count as portrait. Later passes of the same
        // shape activate a set that is already active, which must change nothing.
        LayoutConstraint::deactivate(wide ? portrait : landscape);
        LayoutConstraint::activate(wide ? landscape : portrait);
        // Runs after the switch, so that the base pass places the badge by the new set.
        View::layoutSubviews();
    }
};

} // namespace

TEST(ConstraintLayoutTest, ConstraintSetsSwitchedInsideALayoutPassApplyInThatPass) {
    SimPlatform sim;
    auto view = View::make<SwitchingView>();
    view->setFrame({0, 0, 300, 500});
    view->badge = constrained(view, "badge");
    auto& b = view->badge;
    // Creating the constraints does not activate them; the first layout pass picks one of the two
    // sets.
    view->portrait = {b->topAnchor().constraintEqualTo(view->topAnchor(), 20),
                      b->centerXAnchor().constraintEqualTo(view->centerXAnchor()),
                      b->widthAnchor().constraintEqualToConstant(100),
                      b->heightAnchor().constraintEqualToConstant(50)};
    view->landscape = {b->bottomAnchor().constraintEqualTo(view->bottomAnchor(), -10),
                       b->trailingAnchor().constraintEqualTo(view->trailingAnchor(), -10),
                       b->widthAnchor().constraintEqualTo(view->widthAnchor(), 0.25),
                       b->heightAnchor().constraintEqualToConstant(30)};
    view->layoutIfNeeded();
    // The view is taller than wide, so the portrait set applies: x is (300 - 100) / 2 = 100.
    EXPECT_EQ(b->frame(), Rect(100, 20, 100, 50));

    view->setFrame({0, 0, 800, 400});
    view->layoutIfNeeded();
    // The width is 800 / 4 = 200, and the edges 10 points in give x 790 - 200 = 590 and y 390 - 30
    // = 360. A single pass has to both swap the sets and solve with the new one.
    EXPECT_EQ(b->frame(), Rect(590, 360, 200, 30));
    EXPECT_TRUE(view->landscape[0]->isActive());
    EXPECT_FALSE(view->portrait[0]->isActive());
    EXPECT_TRUE(sim.log().entries().empty());
}

TEST(ConstraintLayoutTest, UnsatisfiableRequiredConstraintIsLoggedOnceAndLayoutContinues) {
    SimPlatform sim;
    auto root = View::create({0, 0, 300, 300});
    auto box = constrained(root, "box");
    LayoutConstraint::activate({box->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                box->topAnchor().constraintEqualTo(root->topAnchor()),
                                box->widthAnchor().constraintEqualToConstant(50),
                                box->heightAnchor().constraintEqualToConstant(60)});
    // Both widths are required, so one must be dropped. The frame checked below shows that the
    // earlier 50 is kept and this one is broken.
    auto conflict = box->widthAnchor().constraintEqualToConstant(80);
    conflict->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), Rect(0, 0, 50, 60));
    // The resize forces another solve with the conflict still in place, to show that it is not
    // logged a second time.
    root->setFrame({0, 0, 310, 300});
    root->layoutIfNeeded();
    auto entries = sim.log().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("View(box).width == 80"), std::string::npos)
        << entries[0].message;

    // Clears the conflict and the constraints acting on the box, the 50-point width included,
    // before another width is activated. The position may be gone as well, so the width alone is
    // checked.
    conflict->setActive(false);
    auto wider = box->widthAnchor().constraintEqualToConstant(70);
    LayoutConstraint::deactivate({box->constraintsAffectingLayout()});
    wider->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().width(), 70);
}

TEST(ConstraintLayoutTest, IntrinsicSizesHugAndResistByPriority) {
    struct Fixed : View {
        Size size;
        Size intrinsicContentSize() const override { return size; }
    };
    SimPlatform sim;
    auto root = View::create({0, 0, 300, 100});
    auto a = View::make<Fixed>();
    auto b = View::make<Fixed>();
    a->size = {80, 20};
    b->size = {120, 20};
    for (auto& v : {a, b}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(v);
    }
    // One point above the other view's priority is enough to decide which view keeps its own
    // width. The two want 80 + 120 = 200 of the 300 points, and the spare 100 goes to the first,
    // making it 180.
    b->setContentHuggingPriority(251, LayoutAxis::horizontal);
    LayoutConstraint::activate({
        a->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        b->leadingAnchor().constraintEqualTo(a->trailingAnchor()),
        b->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        a->topAnchor().constraintEqualTo(root->topAnchor()),
        b->topAnchor().constraintEqualTo(root->topAnchor()),
    });
    root->layoutIfNeeded();
    // The lower hugging priority stretches.
    EXPECT_EQ(a->frame(), Rect(0, 0, 180, 20));
    EXPECT_EQ(b->frame(), Rect(180, 0, 120, 20));

    b->size = {250, 20};
    // Assigning the field tells the layout nothing, so the change of intrinsic size has to be
    // announced for the next pass to use it.
    b->invalidateIntrinsicContentSize();
    // The two now want 80 + 250 = 330 in 300 points. The first view resists more strongly and
    // keeps 80, leaving 220 for the second.
    a->setContentCompressionResistancePriority(751, LayoutAxis::horizontal);
    root->layoutIfNeeded();
    // Too little room: the lower compression resistance gives way.
    EXPECT_EQ(a->frame(), Rect(0, 0, 80, 20));
    EXPECT_EQ(b->frame(), Rect(80, 0, 220, 20));
}

TEST(ConstraintLayoutTest, RemovingAViewDeactivatesConstraintsThatLeaveItsSubtree) {
    SimPlatform sim;
    auto root = View::create({0, 0, 300, 300});
    auto a = constrained(root, "a");
    auto inner = constrained(a, "inner");
    auto across = a->widthAnchor().constraintEqualTo(root->widthAnchor());
    auto within = inner->widthAnchor().constraintEqualTo(a->widthAnchor());
    LayoutConstraint::activate({across, within});
    // A constraint is held by the nearest view that contains both its ends. For a parent and its
    // child that is the parent itself.
    EXPECT_EQ(across->container().get(), root.get());
    EXPECT_EQ(within->container().get(), a.get());
    // After the removal the first constraint would tie the view to a tree it no longer belongs to,
    // so it must be dropped. The second has both ends inside the removed subtree and stays in
    // force with it.
    a->removeFromSuperview();
    EXPECT_FALSE(across->isActive());
    EXPECT_TRUE(within->isActive());
}
