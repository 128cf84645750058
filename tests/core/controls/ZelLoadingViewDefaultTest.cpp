/*
 * Runs the loading view on a simulated platform and watches its spinner through start, stop and
 * resize, then hit-tests a stack in which the view lies on top. The spinner is read through one
 * reference for the whole first test, so each check sees the effect of the steps before it. Frames
 * are compared only after a layout pass.
 */
#include "zel/controls/ZelLoadingViewDefault.hpp"

#include "zel/layers/ZelSizeClass.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

TEST(ZelLoadingViewDefaultTest, WhiteSpinnerStoppedUntilStartedAndFollowingTheViewsSize) {
    zel::test::SimPlatform sim;
    auto view = ZelLoadingViewDefault::create({0, 0, 200, 100});
    view->layoutIfNeeded();
    const auto& spinner = *view->indicatorView();
    EXPECT_EQ(spinner.style(), ActivityIndicatorStyle::white);
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_TRUE(spinner.hidesWhenStopped());
    EXPECT_EQ(spinner.frame(), (Rect{0, 0, 200, 100}));

    view->startAnimating();
    // Starts are not counted: after two of them a single stop ends the animation.
    view->startAnimating();
    EXPECT_TRUE(spinner.isAnimating());
    view->stopAnimating();
    EXPECT_FALSE(spinner.isAnimating());

    // Kept for the owner, not passed on: stopped, the spinner still hides.
    EXPECT_TRUE(view->hidesWhenStopped());
    view->setHidesWhenStopped(false);
    EXPECT_FALSE(view->hidesWhenStopped());
    EXPECT_TRUE(spinner.hidesWhenStopped());

    view->setFrame({0, 0, 50, 400});
    view->layoutIfNeeded();
    EXPECT_EQ(spinner.frame(), (Rect{0, 0, 50, 400}));
    EXPECT_EQ(view->playerSizeClass()->smartType(), ZelSizeClass::SmartType::unknown);
    EXPECT_EQ(view->layerView(), view);
}

TEST(ZelLoadingViewDefaultTest, TouchesReachTheViewsBeneath) {
    zel::test::SimPlatform sim;
    auto host = View::create({0, 0, 200, 100});
    auto beneath = View::create({0, 0, 200, 100});
    auto loading = ZelLoadingViewDefault::create({0, 0, 200, 100});
    host->addSubview(beneath);
    host->addSubview(loading);
    loading->startAnimating();
    // The point lies within both siblings and the loading view was added last, yet the view behind
    // it is hit.
    EXPECT_EQ(host->hitTest({100, 50}), beneath);
}
