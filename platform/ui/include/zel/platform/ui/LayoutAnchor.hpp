/*
 * Builds layout constraints from typed handles on an item's edges, centres and sizes. Each anchor
 * pairs an item with one attribute, and its methods pass a relation, multiplier and constant to
 * the shared `make`, with the anchor itself as the first side. Horizontal, vertical and size
 * anchors are separate types, so relating a left edge to a top edge does not compile.
 */
#pragma once

#include <memory>

namespace zel::platform::ui {

// Declared rather than included: the headers of both classes include this one.
class LayoutItem;
class LayoutConstraint;

/// Leading and trailing are the left and right edges: the tree lays out left to right only.
enum class LayoutAttribute {
    notAnAttribute,
    left,
    right,
    top,
    bottom,
    leading,
    trailing,
    width,
    height,
    centerX,
    centerY
};

// Reads from first side to second: `lessThanOrEqual` keeps the first at or below multiplier ×
// second + constant.
enum class LayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

const char* toString(LayoutAttribute attribute);

/// One attribute of one item; the typed anchors below only build constraints that make sense.
struct AnchorBase {
    // Weak, so a kept anchor does not keep its item alive. `LayoutItem` fills it from
    // `weak_from_this()`, which is empty until a `shared_ptr` owns the item, as in its
    // constructor.
    std::weak_ptr<LayoutItem> item;
    LayoutAttribute attribute = LayoutAttribute::notAnAttribute;

protected:
    std::shared_ptr<LayoutConstraint> make(LayoutRelation relation, const AnchorBase* other,
                                           double multiplier, double constant) const;
};

// `Self` is the deriving anchor type, which limits `other` to the same axis. The multiplier is
// fixed at 1.
template <class Self> struct PositionAnchor : AnchorBase {
    PositionAnchor(std::weak_ptr<LayoutItem> i, LayoutAttribute a) : AnchorBase{std::move(i), a} {}
    // The constant is added to `other`'s position: with `other` at x = 300, -16 gives 284, so
    // insets from a right or bottom edge are negative.
    std::shared_ptr<LayoutConstraint> constraintEqualTo(const Self& other,
                                                        double constant = 0) const {
        return make(LayoutRelation::equal, &other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const Self& other,
                                                                     double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const Self& other,
                                                                  double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

struct XAxisAnchor : PositionAnchor<XAxisAnchor> {
    using PositionAnchor::PositionAnchor;
};
struct YAxisAnchor : PositionAnchor<YAxisAnchor> {
    using PositionAnchor::PositionAnchor;
};

/// Widths and heights relate across axes (height = 0.5625 × width) and to constants.
struct DimensionAnchor : AnchorBase {
    DimensionAnchor(std::weak_ptr<LayoutItem> i, LayoutAttribute a) : AnchorBase{std::move(i), a} {}
    // The second argument is the multiplier, not the constant as in position anchors: passing 16
    // alone means 16 times `other`. A width of 320 with 0.5625 gives 180.
    std::shared_ptr<LayoutConstraint> constraintEqualTo(const DimensionAnchor& other,
                                                        double multiplier = 1,
                                                        double constant = 0) const {
        return make(LayoutRelation::equal, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const DimensionAnchor& other,
                                                                     double multiplier = 1,
                                                                     double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const DimensionAnchor& other,
                                                                  double multiplier = 1,
                                                                  double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, multiplier, constant);
    }
    // With no second item and multiplier 0, only the constant remains on the right-hand side.
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const {
        return make(LayoutRelation::equal, nullptr, 0, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualToConstant(double c) const {
        return make(LayoutRelation::greaterThanOrEqual, nullptr, 0, c);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualToConstant(double c) const {
        return make(LayoutRelation::lessThanOrEqual, nullptr, 0, c);
    }
};

} // namespace zel::platform::ui
