/*
 * Checks a view that shows a gradient from one edge or from the centre, and the helper that
 * resizes layers with or without animation. The gradient follows the view's frame during layout:
 * the first pass sets it at once, and later changes of size animate if that is enabled. The model
 * frame jumps to its target immediately, while the presentation moves there with simulated time,
 * so the tests read both.
 */
#include "zel/controls/ZelGradientView.hpp"

#include "zel/controls/ZelLayerResize.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

class ZelGradientViewTest : public ::testing::Test {
protected:
    // Device::current() is shared, and one test turns it into a pad, which would change the
    // animation duration in tests that follow.
    void TearDown() override { Device::current().reset(); }
    zel::test::SimPlatform sim;
};

} // namespace

TEST_F(ZelGradientViewTest, DirectionsSetColoursAndPointsOfTheGradient) {
    const Color black = Color::black();
    struct Case {
        ZelGradientDirection direction;
        std::vector<Color> colors;
        Point start, end;
        GradientType type;
    };
    // Points are in unit coordinates, with {0.5, 0} the middle of the top edge. The colours run
    // from dark to clear, and an axial gradient starts at the edge its direction names. The radial
    // one starts at the centre with half the opacity, 0.4 instead of 0.8.
    const Case cases[] = {
        {ZelGradientDirection::top,
         {black.withAlpha(0.8), black.withAlpha(0)},
         {0.5, 0},
         {0.5, 1},
         GradientType::axial},
        {ZelGradientDirection::bottom,
         {black.withAlpha(0.8), black.withAlpha(0)},
         {0.5, 1},
         {0.5, 0},
         GradientType::axial},
        {ZelGradientDirection::radial,
         {black.withAlpha(0.4), black.withAlpha(0)},
         {0.5, 0.5},
         {1, 1},
         GradientType::radial},
    };
    for (const auto& c : cases) {
        auto view = ZelGradientView::create(c.direction, black);
        const auto& g = *view->gradientLayer();
        EXPECT_EQ(g.colors, c.colors) << int(c.direction);
        EXPECT_EQ(g.startPoint, c.start) << int(c.direction);
        EXPECT_EQ(g.endPoint, c.end) << int(c.direction);
        EXPECT_EQ(g.type, c.type) << int(c.direction);
        EXPECT_TRUE(g.layer().masksToBounds());
        // Before any layout the view and its gradient both have a default frame of 300 × 300.
        EXPECT_EQ(g.frame(), (Rect{0, 0, 300, 300}));
        EXPECT_EQ(view->frame(), (Rect{0, 0, 300, 300}));
        EXPECT_EQ(view->state(), ZelGradientViewState::initializing);
        EXPECT_FALSE(view->isAnimationEnabled);
        EXPECT_FALSE(view->isUserInteractionEnabled());
    }
}

TEST_F(ZelGradientViewTest, ResizeDurationDependsOnTheDevice) {
    EXPECT_EQ(
        ZelGradientView::create(ZelGradientDirection::top, Color::black())->resizeAnimationDuration,
        0.3);
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
    EXPECT_EQ(
        ZelGradientView::create(ZelGradientDirection::top, Color::black())->resizeAnimationDuration,
        0.4);
}

TEST_F(ZelGradientViewTest, FirstLayoutSnapsLaterOnesAnimateWhenEnabled) {
    auto host = View::create({0, 0, 400, 300});
    auto view = ZelGradientView::create(ZelGradientDirection::bottom, Color::black());
    view->isAnimationEnabled = true;
    // This differs from the default 300 × 300, so the first layout does have a change to make, yet
    // it must not animate it.
    view->setFrame({0, 200, 400, 100});
    host->addSubview(view);
    auto& gradient = *view->gradientLayer();
    host->layoutIfNeeded();
    EXPECT_EQ(view->state(), ZelGradientViewState::laidOut);
    EXPECT_EQ(gradient.frame(), (Rect{0, 0, 400, 100}));
    EXPECT_FALSE(gradient.layer().hasRunningAnimations()) << "the first layout never animates";

    // A layout pass without a change of size changes nothing.
    view->setNeedsLayout();
    host->layoutIfNeeded();
    EXPECT_FALSE(gradient.layer().hasRunningAnimations());

    view->setFrame({0, 100, 800, 200});
    host->layoutIfNeeded();
    EXPECT_EQ(gradient.frame(), (Rect{0, 0, 800, 200})) << "the model takes the frame at once";
    EXPECT_TRUE(gradient.layer().hasAnimation(resizeAndMoveAnimationKey));
    EXPECT_EQ(gradient.presentation().bounds.size, (Size{400, 100}));
    sim.advance(0.15); // half way, on an ease-in-ease-out curve
    // The curve is symmetric, so half the time covers half the way: the width is at (400 + 800) /
    // 2 = 600, and the centre, moving from y 50 to 100, is at 75.
    EXPECT_NEAR(gradient.presentation().bounds.width(), 600, 1);
    EXPECT_NEAR(gradient.presentation().position.y, 75, 0.5);
    sim.advance(0.15);
    EXPECT_FALSE(gradient.layer().hasRunningAnimations());
    EXPECT_EQ(gradient.presentation().bounds.size, (Size{800, 200}));

    view->isAnimationEnabled = false;
    view->setFrame({0, 0, 320, 80});
    host->layoutIfNeeded();
    EXPECT_EQ(gradient.frame(), (Rect{0, 0, 320, 80}));
    EXPECT_FALSE(gradient.layer().hasRunningAnimations());
}

TEST_F(ZelGradientViewTest, TouchesPassThroughToTheViewsBeneath) {
    auto host = View::create({0, 0, 400, 300});
    auto beneath = View::create({0, 0, 400, 300});
    auto view = ZelGradientView::create(ZelGradientDirection::radial, Color::black());
    view->setFrame({0, 0, 400, 300});
    host->addSubview(beneath);
    host->addSubview(view);
    host->layoutIfNeeded();
    // The gradient view lies on top, but its user interaction is off, so the hit goes to the view
    // below.
    EXPECT_EQ(host->hitTest({200, 150}), beneath);
}

TEST(ZelLayerResizeTest, SameFrameDoesNothingPlainResizeCompletesAtOnce) {
    zel::test::SimPlatform sim;
    auto view = View::create({10, 10, 100, 50});
    int completions = 0;
    // An unchanged frame does not even call the completion, so callers cannot count on it running.
    resizeAndMove(view->layer(), {10, 10, 100, 50}, true, 0.3, [&] { ++completions; });
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(view->layer().hasRunningAnimations());

    resizeAndMove(view->layer(), {0, 0, 20, 20}, false, 0.3, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->frame(), (Rect{0, 0, 20, 20}));
    EXPECT_EQ(layerFrame(view->layer()), (Rect{0, 0, 20, 20}));

    // The centre moves from 10 to 70, a way of 60. A quarter of the 0.5 s would bring it to 25 at
    // constant speed; easing in keeps it below 10 + 0.2 * 60 = 22.
    resizeAndMove(view->layer(), {40, 40, 60, 60}, true, 0.5, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->frame(), (Rect{40, 40, 60, 60}));
    sim.advance(0.125); // a quarter of the way in time, less in distance: it eases in
    EXPECT_GT(view->presentation().position.x, 10);
    EXPECT_LT(view->presentation().position.x, 10 + 0.2 * 60);
    sim.advance(0.375);
    EXPECT_EQ(completions, 2) << "the animated resize completes when it ends";
}
