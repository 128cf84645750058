/*
 * Checks which size classes the simulated screen reports and how the volume view places its slider
 * and route button. The trait tests work on process-wide state, so they reset Application or
 * Screen around their checks. A trait case runs from device idiom and portrait size, through a
 * visible window and perhaps a turn, to the collection read from the screen. The volume test lays
 * the view out with and without its slider and then sends it a simulated tap.
 */
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/SystemVolumeView.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::ui;
using zel::test::SimPlatform;

TEST(ScreenTraitsTest, SizeClassesFollowIdiomLengthAndInterfaceOrientation) {
    using enum UserInterfaceSizeClass;
    struct Case {
        UserInterfaceIdiom idiom;
        Size portrait;
        bool landscape;
        // The class for the width comes first, then the one for the height: 414 by 736 turned on
        // its side is regular across 736 and compact down 414.
        TraitCollection expected;
    } cases[] = {
        {UserInterfaceIdiom::phone, {375, 667}, false, {compact, regular}},
        {UserInterfaceIdiom::phone, {375, 667}, true, {compact, compact}},
        {UserInterfaceIdiom::phone, {414, 736}, true, {regular, compact}},
        {UserInterfaceIdiom::phone, {414, 896}, false, {compact, regular}},
        {UserInterfaceIdiom::pad, {768, 1024}, false, {regular, regular}},
        {UserInterfaceIdiom::pad, {768, 1024}, true, {regular, regular}},
    };
    for (const auto& c : cases) {
        SimPlatform sim;
        Application::shared().reset();
        SCOPED_TRACE(testing::Message() << c.portrait.height << (c.landscape ? " landscape" : ""));
        Device::current().setUserInterfaceIdiom(c.idiom);
        Screen::setPortraitSize(c.portrait);
        auto window = Window::create();
        window->setRootViewController(ViewController::create());
        window->makeKeyAndVisible();
        if (c.landscape) {
            // The size stays given in portrait, and only the turn makes the screen landscape.
            // Without the assertion, a turn that did not happen would show up as wrong size
            // classes.
            Device::current().turn(DeviceOrientation::landscapeLeft);
            sim.runUntilIdle();
            ASSERT_TRUE(isLandscape(Application::shared().statusBarOrientation()));
        }
        EXPECT_EQ(Screen::traitCollection(), c.expected);
    }
    Application::shared().reset();
}

TEST(ScreenTraitsTest, OverrideHoldsUntilClearedOrReset) {
    SimPlatform sim;
    Application::shared().reset();
    using enum UserInterfaceSizeClass;
    Screen::setTraitCollectionOverride(TraitCollection{regular, compact});
    EXPECT_EQ(Screen::traitCollection(), (TraitCollection{regular, compact}));
    // Two unspecified classes are an override like any other and are returned as they are; they do
    // not clear it.
    Screen::setTraitCollectionOverride(TraitCollection{unspecified, unspecified});
    EXPECT_EQ(Screen::traitCollection(), (TraitCollection{unspecified, unspecified}));
    Screen::reset();
    EXPECT_EQ(Screen::traitCollection(), (TraitCollection{compact, regular}));
}

TEST(SystemVolumeViewTest, WithoutTheSliderOnlyTheCentredRouteButtonRemainsAndReportsTaps) {
    SimPlatform sim;
    auto root = View::create({0, 0, 200, 100});
    auto volume = SystemVolumeView::create({10, 10, 120, 38});
    root->addSubview(volume);
    root->layoutIfNeeded();
    EXPECT_FALSE(volume->volumeSlider()->isHidden());
    // The button keeps 28 points at the right and leaves 120 - 28 = 92 to the slider. Down the
    // height it is centred: (38 - 28) / 2 = 5.
    EXPECT_EQ(volume->volumeSlider()->frame(), Rect(0, 0, 92, 38));
    EXPECT_EQ(volume->routeButton()->frame(), Rect(92, 5, 28, 28));

    volume->setShowsVolumeSlider(false);
    volume->setFrame({10, 10, 38, 38});
    root->layoutIfNeeded();
    EXPECT_TRUE(volume->volumeSlider()->isHidden());
    // With the slider hidden the button is centred across as well, again at (38 - 28) / 2 = 5.
    EXPECT_EQ(volume->routeButton()->frame(), Rect(5, 5, 28, 28));
    EXPECT_TRUE(volume->routeButton()->image(controlNormal));

    int taps = 0;
    auto subscription =
        volume->routeButton()->controlEvents(touchUpInside).subscribe([&](unsigned) { ++taps; });
    TouchSimulator touches(root);
    touches.tap(*volume->routeButton());
    EXPECT_EQ(taps, 1);
    // The closure refers to the local counter, so the subscription ends before the counter does.
    subscription->dispose();
}
