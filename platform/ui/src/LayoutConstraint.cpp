/*
 * Holds one linear relation between the attributes of two items, or of one item and a constant,
 * and ties it into the view tree. Activating it puts it on the list of the nearest view that
 * contains both items, and installedOn_ remembers that view for the way back. Items are held
 * weakly, so a constraint can outlive them. A new constant or priority raises the revision, from
 * which the layout engine sees that its solver copy is stale.
 */
#include "zel/platform/ui/LayoutConstraint.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/ui/View.hpp"

#include <algorithm>
#include <sstream>

namespace zel::platform::ui {

namespace {

// A guide counts as the view that owns it; a null item gives null.
View* owningView(LayoutItem* item) {
    if (auto* view = dynamic_cast<View*>(item))
        return view;
    if (auto* guide = dynamic_cast<LayoutGuide*>(item))
        return guide->owningView();
    return nullptr;
}

// Climbs from a until it meets a view that is b or contains it: two siblings give their parent,
// and separate trees give null. Without b the answer is a itself.
View* commonAncestor(View* a, View* b) {
    if (!b)
        return a;
    for (View* x = a; x; x = x->superview().get())
        if (b == x || b->isDescendantOf(x))
            return x;
    return nullptr;
}

void logLayoutError(const std::string& message) {
    LogSink::shared()->write(LogEntry{"zel.platform.ui", "layout", LogLevel::error, message});
}

} // namespace

std::shared_ptr<LayoutConstraint>
LayoutConstraint::create(const std::shared_ptr<LayoutItem>& first, LayoutAttribute firstAttribute,
                         LayoutRelation relation, const std::shared_ptr<LayoutItem>& second,
                         LayoutAttribute secondAttribute, double multiplier, double constant) {
    auto c = std::shared_ptr<LayoutConstraint>(new LayoutConstraint());
    c->first_ = first;
    c->firstAttribute_ = firstAttribute;
    c->relation_ = relation;
    c->second_ = second;
    // The cleared attribute marks a constraint on one item. It still tells the two forms apart
    // when a second item has since been destroyed and its weak reference is empty.
    c->secondAttribute_ = second ? secondAttribute : LayoutAttribute::notAnAttribute;
    c->multiplier_ = second ? multiplier : 0;
    c->constant_ = constant;
    return c;
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& list) {
    for (const auto& c : list)
        c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& list) {
    for (const auto& c : list)
        c->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
    if (active == isActive())
        return;
    if (!active) {
        auto view = installedOn_.lock();
        auto& list = view->constraints_;
        list.erase(std::remove(list.begin(), list.end(), shared_from_this()), list.end());
        installedOn_.reset();
        view->constraintsChanged();
        return;
    }
    auto first = first_.lock();
    auto second = second_.lock();
    View* a = owningView(first.get());
    View* b = owningView(second.get());
    View* container = a ? commonAncestor(a, b) : nullptr;
    // A second attribute without a second item means that item is gone. This needs its own check,
    // because commonAncestor takes a null b for a constraint on one item. The constraint then
    // stays inactive.
    if (!container || (secondAttribute_ != LayoutAttribute::notAnAttribute && !second)) {
        logLayoutError("Unable to activate constraint without a common ancestor: " + description());
        return;
    }
    container->constraints_.push_back(shared_from_this());
    installedOn_ = container->shared();
    container->constraintsChanged();
}

void LayoutConstraint::changed() {
    ++revision_;
    // The new values deserve their own report if they conflict too.
    reportedUnsatisfiable = false;
    if (auto view = installedOn_.lock())
        view->constraintsChanged();
}

void LayoutConstraint::setConstant(double constant) {
    if (constant == constant_)
        return;
    constant_ = constant;
    changed();
}

void LayoutConstraint::setPriority(int priority) {
    priority = std::clamp(priority, 1, LayoutPriority::required);
    if (priority == priority_)
        return;
    // On an active constraint 251 to 250 goes through, but a step to or from required is logged
    // and the old priority stays.
    if (isActive() &&
        (priority == LayoutPriority::required) != (priority_ == LayoutPriority::required)) {
        logLayoutError("Changing between required and optional priority of an active constraint "
                       "is not supported: " +
                       description());
        return;
    }
    priority_ = priority;
    changed();
}

std::string LayoutConstraint::description() const {
    std::ostringstream out;
    auto name = [](const std::shared_ptr<LayoutItem>& item) {
        return item ? item->layoutDescription() : std::string("(gone)");
    };
    out << name(first_.lock()) << "." << toString(firstAttribute_) << " "
        << (relation_ == LayoutRelation::equal             ? "=="
            : relation_ == LayoutRelation::lessThanOrEqual ? "<="
                                                           : ">=")
        << " ";
    if (secondAttribute_ != LayoutAttribute::notAnAttribute) {
        // A multiplier of 1 and a constant of 0 are left out, and the sign is set apart: 2, -8 and
        // priority 251 give "2 * " before the second item and " - 8 @251" after its attribute.
        if (multiplier_ != 1)
            out << multiplier_ << " * ";
        out << name(second_.lock()) << "." << toString(secondAttribute_);
        if (constant_ != 0)
            out << (constant_ < 0 ? " - " : " + ") << std::abs(constant_);
    } else {
        out << constant_;
    }
    if (priority_ != LayoutPriority::required)
        out << " @" << priority_;
    if (!identifier.empty())
        out << " [" << identifier << "]";
    return out.str();
}

} // namespace zel::platform::ui
