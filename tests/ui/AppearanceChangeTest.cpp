// The count an on-screen presenter compares to know whether the tree may look different.
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// The count is static and shared by the views, so it is read right before and right after the
// change. Comparing for inequality accepts a change that moves it by more than one step.
bool counts(const std::function<void()>& change) {
    auto before = View::appearanceChangeCount();
    change();
    return View::appearanceChangeCount() != before;
}

TEST(AppearanceChangeTest, WhatMayChangeTheLookCountsAndReadingDoesNot) {
    SimPlatform sim;
    auto root = View::create({0, 0, 100, 100});
    auto view = View::create({0, 0, 10, 10});
    auto label = Label::create();
    label->setText(std::string("00:07"));
    auto control = Control::create({0, 0, 10, 10});
    root->addSubview(label);
    root->addSubview(control);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The order matters because the cases share the same views. The first six act on a view that
    // is still outside the tree and must count all the same; "removed" relies on "added" having
    // run, and "text" differs from the 00:07 set at the start.
    const Case changes[] = {
        {"frame",
         [&] {
             view->setFrame({1, 2, 3, 4});
         }},
        {"alpha", [&] { view->setAlpha(0.5); }},
        {"hidden", [&] { view->setHidden(true); }},
        {"background", [&] { view->setBackgroundColor(Color::black()); }},
        {"transform", [&] { view->setTransform(AffineTransform::scale(2, 2)); }},
        {"clipping", [&] { view->setClipsToBounds(true); }},
        {"added", [&] { root->addSubview(view); }},
        {"brought to front", [&] { root->bringSubviewToFront(label.get()); }},
        {"removed", [&] { view->removeFromSuperview(); }},
        {"layout", [&] { root->setNeedsLayout(); }},
        {"display", [&] { label->setNeedsDisplay(); }},
        {"text", [&] { label->setText(std::string("00:08")); }},
        {"text colour", [&] { label->setTextColor(Color::whiteColor()); }},
        {"highlight", [&] { control->setHighlighted(true); }},
        {"enabled", [&] { control->setEnabled(false); }},
    };
    for (const auto& c : changes)
        EXPECT_TRUE(counts(c.change)) << c.what;

    // Settles the layout that the changes left pending; otherwise the last case below would have
    // real work to do.
    root->layoutIfNeeded();
    // The two setters here repeat values the changes above left behind: the label already reads
    // 00:08 and the control is already disabled, so both must notice that nothing differs.
    const Case stills[] = {
        {"reading", [&] { (void)view->frame(), (void)view->alpha(), (void)label->text(); }},
        {"the same text", [&] { label->setText(std::string("00:08")); }},
        {"the same enabled state", [&] { control->setEnabled(false); }},
        {"a layout with nothing pending", [&] { root->layoutIfNeeded(); }},
    };
    for (const auto& c : stills)
        EXPECT_FALSE(counts(c.change)) << c.what;
}

} // namespace
