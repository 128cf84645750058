/*
 * Checks a touchable control that lays an image and a centred text over each other in an inset
 * content view. The fixture puts a 60 × 50 control into a root view, and the tests change its text
 * or insets, force a layout and compare frames. Touches go through a simulator, to see the control
 * dim and report its events.
 */
#include "zel/controls/ZelImageTextControl.hpp"

#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

class ZelImageTextControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        root->addSubview(control);
        control->label()->setText("20");
        control->imageView()->setImage(Image::make({40, 40}, 2));
    }
    // Lays out first, because changed insets reach the frame only with a layout pass.
    Rect contentFrame() {
        root->layoutIfNeeded();
        return control->contentView()->frame();
    }

    zel::test::SimPlatform sim;
    std::shared_ptr<View> root = View::create({0, 0, 200, 200});
    std::shared_ptr<ZelImageTextControl> control = ZelImageTextControl::create({20, 20, 60, 50});
};

} // namespace

TEST_F(ZelImageTextControlTest, ImageAndCentredTextShareTheContentView) {
    EXPECT_EQ(control->contentEdgeInsets(), EdgeInsets{});
    EXPECT_EQ(control->label()->textAlignment(), TextAlignment::center);
    EXPECT_EQ(control->contentView()->subviews(),
              (std::vector<ViewPtr>{control->imageView(), control->label()}));
    EXPECT_EQ(contentFrame(), (Rect{0, 0, 60, 50}));
    EXPECT_EQ(control->imageView()->frame(), (Rect{0, 0, 60, 50}));
    Rect text = control->label()->frame();
    EXPECT_DOUBLE_EQ(text.midX(), 30);
    EXPECT_EQ(text.minY(), 0);
    EXPECT_EQ(text.height(), 50);
    EXPECT_LT(text.width(), 60);

    // A text wider than the content view is limited to its width.
    control->label()->setText("a text far wider than sixty points");
    root->layoutIfNeeded();
    EXPECT_EQ(control->label()->frame().width(), 60);
    EXPECT_EQ(control->label()->frame().minX(), 0);
}

TEST_F(ZelImageTextControlTest, InsetsMoveEachEdgeInwardsTheRightAndBottomOnesNegated) {
    const auto& edges = *control->contentViewConstraints();
    struct Case {
        // The insets are given as top, left, bottom, right, but the constants below as top, right,
        // bottom, left. So {5, 7, 0, 0} puts the content at x 7, y 5 with a size of 53 × 45.
        EdgeInsets insets;
        Rect content;
        double top, right, bottom, left; // the constraints' constants
    };
    // Right and bottom constants are negative because those edges move back towards the origin: an
    // inset of 9 on each side leaves 60 - 18 = 42 by 50 - 18 = 32.
    const Case cases[] = {
        {{9, 9, 9, 9}, {9, 9, 42, 32}, 9, -9, -9, 9},
        {{0, 0, 0, 12}, {0, 0, 48, 50}, 0, -12, 0, 0},
        {{0, 0, 10, 0}, {0, 0, 60, 40}, 0, 0, -10, 0},
        {{5, 7, 0, 0}, {7, 5, 53, 45}, 5, 0, 0, 7},
        {{0, 0, 0, 0}, {0, 0, 60, 50}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        control->setContentEdgeInsets(c.insets);
        EXPECT_EQ(control->contentEdgeInsets(), c.insets);
        EXPECT_EQ(contentFrame(), c.content);
        EXPECT_EQ(edges.top->constant(), c.top);
        EXPECT_EQ(edges.right->constant(), c.right);
        EXPECT_EQ(edges.bottom->constant(), c.bottom);
        EXPECT_EQ(edges.left->constant(), c.left);
        EXPECT_EQ(control->imageView()->frame().size, c.content.size) << "the image fills it";
    }
    // Left and right keep their sides in right-to-left layouts, where leading and trailing would
    // swap.
    EXPECT_EQ(edges.right->firstAttribute(), LayoutAttribute::right) << "physical edges";
    EXPECT_EQ(edges.left->firstAttribute(), LayoutAttribute::left);
}

TEST_F(ZelImageTextControlTest, DimsWhileTouchedAndSendsItsEvents) {
    TouchSimulator touches(root);
    std::vector<unsigned> events;
    control->addAction([&](Control&, unsigned e) { events.push_back(e); },
                       touchDown | touchUpInside | touchCancel);
    root->layoutIfNeeded();

    auto touch = touches.touchDown(*control, Point{30, 25});
    EXPECT_EQ(control->alpha(), 0.6);
    touches.release(touch);
    EXPECT_EQ(control->alpha(), 1.0);

    touch = touches.touchDown(*control, Point{30, 25});
    EXPECT_EQ(control->alpha(), 0.6);
    // A cancelled touch must undo the dimming as well, or the control would stay at 0.6.
    touches.cancel(touch);
    EXPECT_EQ(control->alpha(), 1.0);
    EXPECT_EQ(events, (std::vector<unsigned>{touchDown, touchUpInside, touchDown, touchCancel}));
    EXPECT_FALSE(control->hasRunningAnimations()) << "no animation";
}
