#pragma once

#include "zel/platform/ui/LayoutConstraint.hpp"
#include "zel/platform/ui/StackView.hpp"

namespace zel {

/// The notice layout the error and feature overlays share: a vertical stack, centred, 0.8 of
/// the host's width, a 0.5 pt rule as wide as the stack, and the gaps after title and rule.
struct MessageStackSpacing {
    double stack;
    double afterTitle;
    double afterSeparator;
};

inline void layoutMessageStack(platform::ui::View& host, platform::ui::StackView& stack,
                               platform::ui::View& title, platform::ui::View& separator,
                               MessageStackSpacing spacing) {
    using namespace platform::ui;
    stack.setAxis(LayoutAxis::vertical);
    stack.setDistribution(StackDistribution::fill);
    stack.setAlignment(StackAlignment::leading);
    stack.setSpacing(spacing.stack);
    stack.setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        stack.centerXAnchor().constraintEqualTo(host.centerXAnchor()),
        stack.centerYAnchor().constraintEqualTo(host.centerYAnchor()),
        stack.widthAnchor().constraintEqualTo(host.widthAnchor(), 0.8),
        separator.widthAnchor().constraintEqualTo(stack.widthAnchor()),
        separator.heightAnchor().constraintEqualToConstant(0.5),
    });
    stack.setCustomSpacing(spacing.afterTitle, &title);
    stack.setCustomSpacing(spacing.afterSeparator, &separator);
}

} // namespace zel
