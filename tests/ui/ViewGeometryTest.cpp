/*
 * Checks what views work out from their place in the tree: converted rectangles, frames after the
 * parent is resized, inherited tint and safe area insets. Each test builds a small tree, changes a
 * property on one view and reads the effect, often on another. Autoresizing, tint and the insets
 * of views with fixed frames are read straight after the change. Views placed by constraints get
 * their frames from layoutIfNeeded, which has to be called again after the insets change.
 */
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <numbers>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// Allows a billionth of a point, since a quarter turn computed from pi and shares such as 100 /
// 280 are not exact in floating point.
void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

} // namespace

TEST(ViewGeometryTest, RectsConvertThroughOffsetsScrolledBoundsRotationsAndOtherTrees) {
    SimPlatform sim;
    auto root = View::create({0, 0, 400, 400});
    auto a = View::create({100, 50, 200, 100});
    auto b = View::create({10, 10, 50, 20});
    root->addSubview(a);
    a->addSubview(b);

    // Going up adds the origins on the way: 100 + 10 and 50 + 10. The two checks after it go back
    // down, once asked of the root and once of b.
    expectRectNear(b->convertTo(b->bounds(), root.get()), {110, 60, 50, 20});
    expectRectNear(root->convertTo(Rect{110, 60, 50, 20}, b.get()), {0, 0, 50, 20});
    expectRectNear(b->convertFrom(Rect{110, 60, 50, 20}, root.get()), {0, 0, 50, 20});
    // Without a target view the result is the same here, because the root itself lies at (0, 0).
    expectRectNear(b->convertTo(b->bounds(), nullptr), {110, 60, 50, 20});

    // b lies 10 below the origin of a's content, but the bounds now begin at 30, so it lands at 50
    // + 10 - 30 = 30.
    a->setBounds({0, 30, 200, 100});
    // A scrolled bounds origin moves what is inside.
    expectRectNear(b->convertTo(b->bounds(), root.get()), {110, 30, 50, 20});
    // Scrolled back, so that the offset does not enter into the rotated numbers.
    a->setBounds({0, 0, 200, 100});

    // A quarter turn about a's centre (200, 100): b's corners (-90..-40, -40..-20) from that
    // centre turn into (20..40, -90..-40).
    a->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    expectRectNear(b->convertTo(b->bounds(), root.get()), {220, 10, 20, 50});
    // The frame is the box around the turned view: 200 by 100 becomes 100 by 200 about the same
    // centre.
    expectRectNear(a->frame(), {150, 0, 100, 200});
    a->setTransform(AffineTransform::identity());

    // Another tree placed at (500, 0) on the screen, as a second window is.
    auto other = View::create({500, 0, 100, 100});
    auto c = View::create({10, 10, 10, 10});
    other->addSubview(c);
    // The trees have no common root, so the way leads over the screen: c lies at (510, 10) and b
    // at (110, 60), which leaves (400, -50).
    expectRectNear(c->convertTo(c->bounds(), b.get()), {400, -50, 10, 10});
    expectRectNear(b->convertFrom(c->bounds(), c.get()), {400, -50, 10, 10});
}

// The child starts with margins of 20 and 180 across and of 20 and 130 down. A change in the
// parent's size is shared among the flexible parts along that axis in proportion to their old
// lengths, and a single flexible part takes it all.
TEST(ViewGeometryTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        const char* name;
        unsigned mask;
        Size newSize;
        // With all margins flexible, the left one holds 20 of 200 points and gets 10 of the 100
        // added, so x is 30. The top one holds 20 of 150 and gets about 13.3. Width and right
        // margin together give a width of about 135.7.
        Rect expected;
    } cases[] = {
        {"none", autoresizingNone, {400, 300}, {20, 20, 100, 50}},
        {"flexible width", flexibleWidth, {400, 200}, {20, 20, 200, 50}},
        {"flexible left margin", flexibleLeftMargin, {400, 200}, {120, 20, 100, 50}},
        {"width and height", flexibleWidth | flexibleHeight, {400, 300}, {20, 20, 200, 150}},
        // 100 more points split 100 : 180 between the width and the right margin.
        {"width and right margin",
         flexibleWidth | flexibleRightMargin,
         {400, 200},
         {20, 20, 100 + 100.0 * 100 / 280, 50}},
        {"top margin and width", flexibleTopMargin | flexibleWidth, {400, 300}, {20, 120, 200, 50}},
        {"all margins",
         flexibleLeftMargin | flexibleRightMargin | flexibleTopMargin | flexibleBottomMargin,
         {400, 300},
         {20 + 100.0 * 20 / 200, 20 + 100.0 * 20 / 150, 100, 50}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SimPlatform sim;
        auto parent = View::create({0, 0, 300, 200});
        auto child = View::create({20, 20, 100, 50});
        // Mask and parent must both be in place before the resize, because the child moves by the
        // change in the parent's size, not by the size itself.
        child->setAutoresizingMask(tc.mask);
        parent->addSubview(child);
        parent->setFrame({{0, 0}, tc.newSize});
        expectRectNear(child->frame(), tc.expected);
    }

    SimPlatform sim;
    auto parent = View::create({0, 0, 300, 200});
    auto constrained = View::create({20, 20, 100, 50});
    // Set although it must have no effect here: if the mask were applied, the width would grow to
    // 200.
    constrained->setAutoresizingMask(flexibleWidth);
    constrained->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(constrained);
    parent->setFrame({0, 0, 400, 200});
    EXPECT_EQ(constrained->frame().width(), 100) << "constraints own a constrained view's frame";
}

TEST(ViewGeometryTest, TintIsInheritedFromTheNearestAncestorThatSetsOne) {
    SimPlatform sim;
    auto red = Color::rgba(1, 0, 0);
    auto green = Color::rgba(0, 1, 0);
    auto root = View::create();
    auto child = View::create();
    auto grandchild = View::create();
    // Template images are drawn in the tint, so renderedTint shows which colour has reached the
    // icon.
    auto icon = ImageView::create(
        Image::make({10, 10})->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    auto button = Button::create(ButtonType::system);
    root->addSubview(child);
    child->addSubview(grandchild);
    grandchild->addSubview(icon);
    child->addSubview(button);

    EXPECT_EQ(icon->tintColor(), Color::systemBlue()) << "the default when nobody sets one";
    root->setTintColor(red);
    EXPECT_EQ(icon->renderedTint(), red);
    EXPECT_EQ(button->titleColor(controlNormal), red) << "system buttons draw in the tint";
    grandchild->setTintColor(green);
    EXPECT_EQ(icon->renderedTint(), green);
    EXPECT_EQ(child->tintColor(), red);
    // child answers red without storing it, so the colour is looked up through the root.
    EXPECT_FALSE(child->hasOwnTintColor());
    // Without a tint of its own, grandchild lets the root's red through again.
    grandchild->setTintColor(std::nullopt);
    EXPECT_EQ(icon->renderedTint(), red);
    // The root is by now the only view with a tint, and this cuts the icon off from it together
    // with child and grandchild, so the default returns.
    child->removeFromSuperview();
    EXPECT_EQ(icon->renderedTint(), Color::systemBlue());

    icon->setImage(Image::make({10, 10})->withRenderingMode(ImageRenderingMode::alwaysOriginal));
    EXPECT_EQ(icon->renderedTint(), std::nullopt) << "original images keep their colours";
}

TEST(ViewGeometryTest, SafeAreaInsetsReachDescendantsWhereTheyOverlap) {
    SimPlatform sim;
    auto window = View::create({0, 0, 375, 812});
    // The order is top, left, bottom, right, so the insets cover y 0 to 44 and 778 to 812.
    window->setSafeAreaInsets({44, 0, 34, 0});
    auto top = View::create({0, 0, 375, 100});
    auto middle = View::create({0, 200, 375, 100});
    auto bottom = View::create({0, 712, 375, 100});
    for (const auto& v : {top, middle, bottom})
        window->addSubview(v);
    // Only the overlap counts: top spans y 0 to 100 and takes the whole 44, bottom spans 712 to
    // 812 and takes the whole 34, and middle touches neither.
    EXPECT_EQ(top->safeAreaInsets(), (EdgeInsets{44, 0, 0, 0}));
    EXPECT_EQ(middle->safeAreaInsets(), EdgeInsets{});
    EXPECT_EQ(bottom->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));
    middle->setSafeAreaInsets({0, 16, 0, 16});
    EXPECT_EQ(middle->safeAreaInsets(), (EdgeInsets{0, 16, 0, 16})) << "own insets still count";

    // A panel placed by constraints; its content follows the safe area the panel inherits at
    // the place the solver put it.
    auto panel = View::create();
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(panel);
    auto content = View::create();
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->addSubview(content);
    auto guide = panel->safeAreaLayoutGuide();
    LayoutConstraint::activate({
        panel->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
        panel->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
        panel->bottomAnchor().constraintEqualTo(window->bottomAnchor()),
        panel->heightAnchor().constraintEqualToConstant(100),
        content->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), 8),
        content->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -8),
        content->topAnchor().constraintEqualTo(guide->topAnchor()),
        content->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
    });
    window->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), Rect(0, 712, 375, 100));
    // The bottom inset leaves 100 - 34 = 66 of the panel's height, and the offsets of 8 on both
    // sides leave 375 - 16 = 359 across.
    EXPECT_EQ(content->frame(), Rect(8, 0, 359, 66));
    EXPECT_EQ(guide->layoutFrame(), Rect(0, 0, 375, 66));

    window->setSafeAreaInsets({0, 44, 21, 44});
    window->layoutIfNeeded();
    // The new insets reach the content through the guide: x is 44 + 8 = 52, the width 375 - 88 -
    // 16 = 271 and the height 100 - 21 = 79.
    EXPECT_EQ(content->frame(), Rect(52, 0, 271, 79));
    // Both layouts must also have left the log empty.
    EXPECT_TRUE(sim.log().entries().empty());
}
