// The count an on-screen presenter compares to know whether the tree may look different.
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

bool counts(const std::function<void()>& change) {
    auto before = View::appearanceChangeCount();
    change();
    return View::appearanceChangeCount() != before;
}

TEST(AppearanceChangeTest, WhatMayChangeTheLookOfAShownWindowCountsAndReadingDoesNot) {
    SimPlatform sim;
    auto root = Window::create({0, 0, 100, 100});
    root->makeKeyAndVisible();
    auto view = View::create({0, 0, 10, 10});
    auto label = Label::create();
    label->setText(std::string("00:07"));
    auto control = Control::create({0, 0, 10, 10});
    root->addSubview(view);
    root->addSubview(label);
    root->addSubview(control);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case changes[] = {
        {"frame",
         [&] {
             view->setFrame({1, 2, 3, 4});
         }},
        {"alpha", [&] { view->setAlpha(0.5); }},
        {"background", [&] { view->setBackgroundColor(Color::black()); }},
        {"transform", [&] { view->setTransform(AffineTransform::scale(2, 2)); }},
        {"clipping", [&] { view->setClipsToBounds(true); }},
        {"hidden", [&] { view->setHidden(true); }},
        {"shown again", [&] { view->setHidden(false); }},
        {"fully transparent", [&] { view->setAlpha(0); }},
        {"visible again", [&] { view->setAlpha(1); }},
        {"brought to front", [&] { root->bringSubviewToFront(label.get()); }},
        {"removed", [&] { view->removeFromSuperview(); }},
        {"added", [&] { root->addSubview(view); }},
        {"layout", [&] { root->setNeedsLayout(); }},
        {"display", [&] { label->setNeedsDisplay(); }},
        {"text", [&] { label->setText(std::string("00:08")); }},
        {"text colour", [&] { label->setTextColor(Color::whiteColor()); }},
        {"highlight", [&] { control->setHighlighted(true); }},
        {"enabled", [&] { control->setEnabled(false); }},
        {"window level", [&] { root->setWindowLevel(WindowLevel::alert); }},
    };
    for (const auto& c : changes)
        EXPECT_TRUE(counts(c.change)) << c.what;

    root->layoutIfNeeded();
    const Case stills[] = {
        {"reading", [&] { (void)view->frame(), (void)view->alpha(), (void)label->text(); }},
        {"the same text", [&] { label->setText(std::string("00:08")); }},
        {"the same enabled state", [&] { control->setEnabled(false); }},
        {"a layout with nothing pending", [&] { root->layoutIfNeeded(); }},
    };
    for (const auto& c : stills)
        EXPECT_FALSE(counts(c.change)) << c.what;
}

TEST(AppearanceChangeTest, ViewsThatCannotBeSeenChangeWithoutCountingUntilTheyShow) {
    SimPlatform sim;
    auto window = Window::create({0, 0, 100, 100});
    auto loose = View::create({0, 0, 10, 10});
    auto parent = View::create({0, 0, 50, 50});
    auto child = Label::create();
    parent->addSubview(child);
    window->addSubview(parent);

    EXPECT_FALSE(counts([&] { child->setText(std::string("in a window not shown yet")); }));
    EXPECT_TRUE(counts([&] { window->makeKeyAndVisible(); }));
    EXPECT_TRUE(counts([&] { child->setText(std::string("shown")); }));
    EXPECT_FALSE(counts([&] { loose->setFrame({5, 5, 5, 5}); })) << "in no window";

    parent->setHidden(true);
    EXPECT_FALSE(counts([&] { child->setText(std::string("under a hidden view")); }));
    EXPECT_TRUE(counts([&] { parent->setHidden(false); }));
    parent->setAlpha(0);
    EXPECT_FALSE(counts([&] { child->setTextColor(Color::black()); }));
    EXPECT_TRUE(counts([&] { parent->setAlpha(1); }));
}

} // namespace
