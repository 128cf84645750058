/*
 * Maps layout attributes onto an item's four solver variables, turns attributes and guides into
 * readable text, and builds constraints from pairs of anchors. Only minX, minY, width and height
 * exist as unknowns; every other edge or centre is derived from them as a linear expression, so
 * constraints on different attributes of one item stay consistent without extra equations.
 */
#include "zel/platform/ui/LayoutItem.hpp"

#include "LayoutItemVariables.hpp"

#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

LayoutItem::LayoutItem() : variables_(std::make_unique<Variables>()) {}

// Defined here because unique_ptr can delete Variables only where its full definition is included.
LayoutItem::~LayoutItem() = default;

LinearExpression LayoutItem::expression(LayoutAttribute attribute) const {
    const auto& v = *variables_;
    switch (attribute) {
    case LayoutAttribute::left:
    // Leading and left share one variable, so text direction plays no part in this mapping.
    case LayoutAttribute::leading:
        return v.minX;
    case LayoutAttribute::right:
    case LayoutAttribute::trailing:
        return LinearExpression(v.minX) + v.width;
    case LayoutAttribute::centerX:
        // With minX 20 and width 100 this evaluates to 20 + 0.5 * 100 = 70.
        return LinearExpression(v.minX) + 0.5 * LinearExpression(v.width);
    case LayoutAttribute::top:
        return v.minY;
    case LayoutAttribute::bottom:
        return LinearExpression(v.minY) + v.height;
    case LayoutAttribute::centerY:
        return LinearExpression(v.minY) + 0.5 * LinearExpression(v.height);
    case LayoutAttribute::width:
        return v.width;
    case LayoutAttribute::height:
        return v.height;
    case LayoutAttribute::notAnAttribute:
        break;
    }
    // A constant zero lets the absent side of a constraint still be used as an expression.
    return 0.0;
}

const char* toString(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::left:
        return "left";
    case LayoutAttribute::right:
        return "right";
    case LayoutAttribute::top:
        return "top";
    case LayoutAttribute::bottom:
        return "bottom";
    case LayoutAttribute::leading:
        return "leading";
    case LayoutAttribute::trailing:
        return "trailing";
    case LayoutAttribute::width:
        return "width";
    case LayoutAttribute::height:
        return "height";
    case LayoutAttribute::centerX:
        return "centerX";
    case LayoutAttribute::centerY:
        return "centerY";
    case LayoutAttribute::notAnAttribute:
        break;
    }
    return "notAnAttribute";
}

std::string LayoutGuide::layoutDescription() const {
    std::string name = kind_ == Kind::safeArea        ? "SafeAreaGuide"
                       : kind_ == Kind::layoutMargins ? "LayoutMarginsGuide"
                                                      : "LayoutGuide";
    if (!identifier.empty())
        name += "(" + identifier + ")";
    // The owner describes itself in turn, giving text such as "LayoutGuide(column) of " followed
    // by that description.
    if (owner_)
        name += " of " + owner_->layoutDescription();
    return name;
}

std::shared_ptr<LayoutConstraint> AnchorBase::make(LayoutRelation relation, const AnchorBase* other,
                                                   double multiplier, double constant) const {
    // The anchors hold weak references, so an expired item is passed on as null, just as a missing
    // second anchor is.
    return LayoutConstraint::create(
        item.lock(), attribute, relation, other ? other->item.lock() : nullptr,
        other ? other->attribute : LayoutAttribute::notAnAttribute, multiplier, constant);
}

} // namespace zel::platform::ui
