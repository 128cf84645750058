#pragma once

#include "zel/platform/ui/LayoutAnchor.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel::platform::ui {

class View;

/// Layout priorities; anything below `required` may be broken in favour of higher ones.
struct LayoutPriority {
    static constexpr int required = 1000;
    static constexpr int defaultHigh = 750;
    static constexpr int defaultLow = 250;
    static constexpr int fittingSizeLevel = 50;
};

/// `first.attribute relation multiplier × second.attribute + constant`. Items are held weakly:
/// a constraint never keeps a view alive. Active constraints live on the nearest common
/// ancestor of their items and are solved on the next layout pass.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    /// The general form; `second` may be null for a constant dimension.
    static std::shared_ptr<LayoutConstraint>
    create(const std::shared_ptr<LayoutItem>& first, LayoutAttribute firstAttribute,
           LayoutRelation relation, const std::shared_ptr<LayoutItem>& second,
           LayoutAttribute secondAttribute, double multiplier, double constant);

    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    bool isActive() const { return installedOn_.lock() != nullptr; }
    void setActive(bool active);

    double constant() const { return constant_; }
    void setConstant(double constant);
    int priority() const { return priority_; }
    /// Like the platform, a required constraint cannot become optional once active (nor the
    /// other way round); such a change is logged and ignored.
    void setPriority(int priority);
    double multiplier() const { return multiplier_; }
    LayoutRelation relation() const { return relation_; }
    std::shared_ptr<LayoutItem> firstItem() const { return first_.lock(); }
    std::shared_ptr<LayoutItem> secondItem() const { return second_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    std::string identifier;

    std::string description() const;
    /// The view it is installed on while active.
    std::shared_ptr<View> container() const { return installedOn_.lock(); }

    // Used by the layout engine.
    bool reportedUnsatisfiable = false;
    std::uint64_t revision() const { return revision_; }

private:
    LayoutConstraint() = default;
    void changed();

    std::weak_ptr<LayoutItem> first_, second_;
    LayoutAttribute firstAttribute_ = LayoutAttribute::notAnAttribute;
    LayoutAttribute secondAttribute_ = LayoutAttribute::notAnAttribute;
    LayoutRelation relation_ = LayoutRelation::equal;
    double multiplier_ = 1;
    double constant_ = 0;
    int priority_ = LayoutPriority::required;
    std::uint64_t revision_ = 0;
    std::weak_ptr<View> installedOn_;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

} // namespace zel::platform::ui
