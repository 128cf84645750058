#pragma once

#include "zel/platform/ui/View.hpp"

#include <map>

namespace zel::platform::ui {

/// The raw values are the platform's.
enum class StackDistribution {
    fill = 0,
    fillEqually = 1,
    fillProportionally = 2,
    equalSpacing = 3,
    equalCentering = 4
};
enum class StackAlignment { fill = 0, leading = 1, center = 3, trailing = 4 };

/// Lines up its arranged views along an axis by adding constraints to the solver. Hidden
/// arranged views collapse to nothing along the axis and take no spacing. Along the other axis
/// the stack fits its tallest (or widest) view unless something else sizes it.
class StackView : public View {
public:
    static std::shared_ptr<StackView> create(const std::vector<ViewPtr>& arranged = {});

    LayoutAxis axis() const { return axis_; }
    void setAxis(LayoutAxis axis);
    StackDistribution distribution() const { return distribution_; }
    void setDistribution(StackDistribution distribution);
    StackAlignment alignment() const { return alignment_; }
    void setAlignment(StackAlignment alignment);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    /// The space after `view` instead of `spacing`.
    void setCustomSpacing(double spacing, const View* after);
    double customSpacingAfter(const View* view) const;

    const std::vector<ViewPtr>& arrangedSubviews() const { return arranged_; }
    /// Also makes it a subview, on top.
    void addArrangedSubview(const ViewPtr& view);
    void insertArrangedSubview(const ViewPtr& view, std::size_t index);
    /// Stops arranging `view`; it stays a subview, as on the platform.
    void removeArrangedSubview(const View* view);

    void layoutSubviews() override;
    std::string typeName() const override { return "StackView"; }

protected:
    friend class View;
    explicit StackView(const Rect& frame) : View(frame) {}

private:
    void arrangementChanged();
    void rebuild();
    std::vector<std::pair<const View*, bool>> currentShape() const;

    LayoutAxis axis_ = LayoutAxis::horizontal;
    StackDistribution distribution_ = StackDistribution::fill;
    StackAlignment alignment_ = StackAlignment::fill;
    double spacing_ = 0;
    std::map<const View*, double> customSpacing_;
    std::vector<ViewPtr> arranged_;
    std::vector<LayoutConstraintPtr> own_;
    std::vector<std::shared_ptr<LayoutGuide>> spacers_;
    std::vector<std::pair<const View*, bool>> builtShape_;
    bool stale_ = true;
};

} // namespace zel::platform::ui
