/*
 * Lays out a row or column of views by generating layout constraints. Setters and list changes
 * only mark the arrangement stale; the next layoutSubviews rebuilds the constraints and then lets
 * the base class lay out. It also compares the views and their hidden flags with those of the last
 * build, so hiding a view leads to a rebuild without the stack being told. The constraints and
 * spacer guides made here belong to the stack and are replaced as a whole on each rebuild.
 */
#include "zel/platform/ui/StackView.hpp"

#include <algorithm>

namespace zel::platform::ui {

namespace {

using A = LayoutAttribute;
using R = LayoutRelation;

// Names the edges, centre and size along one axis, so that rebuild is written once for rows and
// columns.
struct Attributes {
    A lead, trail, center, size;
};

Attributes along(LayoutAxis axis) {
    return axis == LayoutAxis::horizontal
               ? Attributes{A::leading, A::trailing, A::centerX, A::width}
               : Attributes{A::top, A::bottom, A::centerY, A::height};
}
Attributes across(LayoutAxis axis) {
    return along(axis == LayoutAxis::horizontal ? LayoutAxis::vertical : LayoutAxis::horizontal);
}

} // namespace

std::shared_ptr<StackView> StackView::create(const std::vector<ViewPtr>& arranged) {
    auto stack = View::make<StackView>(Rect{});
    for (const auto& v : arranged)
        stack->addArrangedSubview(v);
    return stack;
}

void StackView::setAxis(LayoutAxis axis) {
    axis_ = axis;
    arrangementChanged();
}
void StackView::setDistribution(StackDistribution distribution) {
    distribution_ = distribution;
    arrangementChanged();
}
void StackView::setAlignment(StackAlignment alignment) {
    alignment_ = alignment;
    arrangementChanged();
}
void StackView::setSpacing(double spacing) {
    spacing_ = spacing;
    arrangementChanged();
}
void StackView::setCustomSpacing(double spacing, const View* after) {
    customSpacing_[after] = spacing;
    arrangementChanged();
}
double StackView::customSpacingAfter(const View* view) const {
    // A view without a gap of its own gets the general spacing. The pointer serves only as a key
    // and is not followed.
    auto found = customSpacing_.find(view);
    return found == customSpacing_.end() ? spacing_ : found->second;
}

void StackView::addArrangedSubview(const ViewPtr& view) {
    insertArrangedSubview(view, arranged_.size());
}

void StackView::insertArrangedSubview(const ViewPtr& view, std::size_t index) {
    if (!view)
        return;
    // A view already arranged is moved, not doubled. The index counts in the list without it:
    // putting A at 2 in A, B, C first leaves B, C and then gives B, C, A.
    std::erase(arranged_, view);
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + std::ptrdiff_t(index), view);
    // Constraints derived from the view's old frame would compete with those the stack makes.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (view->superview().get() != this)
        addSubview(view);
    arrangementChanged();
}

// Only ends the arranging: the view remains a subview, and the stack's constraints on it go with
// the next rebuild.
void StackView::removeArrangedSubview(const View* view) {
    std::erase_if(arranged_, [view](const ViewPtr& v) { return v.get() == view; });
    arrangementChanged();
}

// Several changes in a row cost a single rebuild, at the next layout.
void StackView::arrangementChanged() {
    stale_ = true;
    setNeedsLayout();
}

std::vector<std::pair<const View*, bool>> StackView::currentShape() const {
    std::vector<std::pair<const View*, bool>> shape;
    for (const auto& v : arranged_)
        shape.emplace_back(v.get(), v->isHidden());
    return shape;
}

void StackView::layoutSubviews() {
    // A view taken out of the stack's subviews is no longer arranged.
    std::erase_if(arranged_, [this](const ViewPtr& v) { return v->superview().get() != this; });
    if (stale_ || currentShape() != builtShape_)
        rebuild();
    View::layoutSubviews();
}

void StackView::rebuild() {
    stale_ = false;
    builtShape_ = currentShape();
    // The old constraints go first, since some of them refer to the spacer guides removed next.
    LayoutConstraint::deactivate(own_);
    own_.clear();
    for (const auto& g : spacers_)
        removeLayoutGuide(g);
    spacers_.clear();

    auto self = shared();
    Attributes main = along(axis_), cross = across(axis_);
    auto add = [this](const std::shared_ptr<LayoutItem>& a, A aa, R r,
                      const std::shared_ptr<LayoutItem>& b, A ba, double constant = 0,
                      int priority = LayoutPriority::required, double multiplier = 1) {
        // Without a second item the multiplier is 0, so the constant alone gives the value, as for
        // a fixed size.
        auto c = LayoutConstraint::create(a, aa, r, b, ba, b ? multiplier : 0, constant);
        c->setPriority(priority);
        c->identifier = "stack";
        own_.push_back(c);
    };

    std::vector<ViewPtr> shown;
    for (const auto& v : arranged_) {
        if (v->isHidden()) {
            // A hidden view still gets a definite place, with no length, at the stack's leading
            // edge. It takes no part in the chain below, so its spacing vanishes as well.
            add(v, main.size, R::equal, nullptr, A::notAnAttribute, 0);
            add(v, main.lead, R::equal, self, main.lead);
            add(v, cross.lead, R::equal, self, cross.lead);
        } else {
            shown.push_back(v);
        }
    }

    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& v = shown[i];
        // The first view holds the leading end and the last the trailing end; a single shown view
        // gets both and fills the length.
        if (i == 0)
            add(v, main.lead, R::equal, self, main.lead);
        if (i + 1 == shown.size())
            add(v, main.trail, R::equal, self, main.trail);
        if (i > 0) {
            const auto& before = shown[i - 1];
            double gap = customSpacingAfter(before.get());
            bool spread = distribution_ == StackDistribution::equalSpacing ||
                          distribution_ == StackDistribution::equalCentering;
            // In the spread distributions the gap is only a minimum, and the spacers settle the
            // real distance. In the others it is exact.
            add(v, main.lead, spread ? R::greaterThanOrEqual : R::equal, before, main.trail, gap);
            if (spread) {
                // Spacers measure the gaps (or centre distances) and are kept equal.
                auto spacer = LayoutGuide::create();
                spacer->identifier = "stack-spacer";
                addLayoutGuide(spacer);
                bool centres = distribution_ == StackDistribution::equalCentering;
                add(spacer, main.lead, R::equal, before, centres ? main.center : main.trail);
                add(spacer, main.trail, R::equal, v, centres ? main.center : main.lead);
                add(spacer, cross.lead, R::equal, self, cross.lead);
                add(spacer, cross.size, R::equal, nullptr, A::notAnAttribute, 0);
                // Each later spacer is tied to the first, which is enough to make them all equal;
                // the first finds the list empty and gets no such tie.
                if (!spacers_.empty())
                    add(spacer, main.size, R::equal, spacers_.front(), main.size);
                // Without a size from outside, the stack packs at the given spacing.
                add(spacer, main.size, R::equal, nullptr, A::notAnAttribute, gap,
                    LayoutPriority::fittingSizeLevel);
                spacers_.push_back(spacer);
            }
        }
        // The first shown view sets the measure for the rest.
        if (distribution_ == StackDistribution::fillEqually && i > 0)
            add(v, main.size, R::equal, shown[0], main.size);

        switch (alignment_) {
        case StackAlignment::fill:
            add(v, cross.lead, R::equal, self, cross.lead);
            add(v, cross.trail, R::equal, self, cross.trail);
            break;
        case StackAlignment::leading:
            add(v, cross.lead, R::equal, self, cross.lead);
            // The inequality keeps the view within the stack, and so makes the stack at least as
            // thick as its thickest view.
            add(v, cross.trail, R::lessThanOrEqual, self, cross.trail);
            break;
        case StackAlignment::trailing:
            add(v, cross.trail, R::equal, self, cross.trail);
            add(v, cross.lead, R::greaterThanOrEqual, self, cross.lead);
            break;
        case StackAlignment::center:
            add(v, cross.center, R::equal, self, cross.center);
            // One side is enough: with the centres aligned, a view that does not pass the leading
            // edge cannot pass the trailing one either.
            add(v, cross.lead, R::greaterThanOrEqual, self, cross.lead);
            break;
        }
    }
    // With nothing shown no constraint holds the stack's length: without this, whatever sits
    // beside it may lose its room to an empty stack.
    if (shown.empty())
        add(self, main.size, R::equal, nullptr, A::notAnAttribute, 0,
            LayoutPriority::fittingSizeLevel);
    // Outside fill, the views only set a lower bound on the thickness. This weak pull towards 0
    // draws the stack in to the thickest view, and gives way to any stronger size from outside.
    if (alignment_ != StackAlignment::fill)
        add(self, cross.size, R::equal, nullptr, A::notAnAttribute, 0,
            LayoutPriority::fittingSizeLevel);
    LayoutConstraint::activate(own_);
}

} // namespace zel::platform::ui
