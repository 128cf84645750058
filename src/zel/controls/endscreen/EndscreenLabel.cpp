/*
 * Stacks a text label on a thin separator line that spans the same width. The constructor adds
 * both subviews, and create then constrains them to the edges and to each other, so the heading's
 * height is the text's height plus the line.
 */
#include "zel/controls/endscreen/EndscreenLabel.hpp"

#include "zel/platform/ui/Label.hpp"

namespace zel {

using namespace platform::ui;

EndscreenLabel::EndscreenLabel(const Rect& frame)
    : View(frame), textLabel_(Label::create()), separator_(View::create()) {
    addSubview(textLabel_);
    addSubview(separator_);
}

std::shared_ptr<EndscreenLabel> EndscreenLabel::create() {
    auto label = View::make<EndscreenLabel>(Rect{});
    label->composeConstraints();
    return label;
}

void EndscreenLabel::composeConstraints() {
    textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    separator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The vertical chain runs from the top edge through text and separator to the bottom edge
    // without a gap: a heading 21 pt high leaves 20 pt for the text.
    LayoutConstraint::activate({
        textLabel_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        textLabel_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        textLabel_->topAnchor().constraintEqualTo(topAnchor()),
        textLabel_->bottomAnchor().constraintEqualTo(separator_->topAnchor()),
        separator_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        separator_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        separator_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        separator_->heightAnchor().constraintEqualToConstant(1),
    });
}

} // namespace zel
