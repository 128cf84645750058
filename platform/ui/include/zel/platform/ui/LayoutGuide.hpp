#pragma once

#include "zel/platform/ui/LayoutItem.hpp"

namespace zel::platform::ui {

/// A rectangle that takes part in layout without being a view. The safe-area and margins
/// guides of a view are guides whose frame follows the view's insets.
class LayoutGuide : public LayoutItem {
public:
    enum class Kind { custom, safeArea, layoutMargins };

    static std::shared_ptr<LayoutGuide> create() {
        return std::shared_ptr<LayoutGuide>(new LayoutGuide(Kind::custom));
    }

    View* owningView() const { return owner_; }
    /// In the owning view's coordinates, as of the last layout pass.
    Rect layoutFrame() const { return layoutFrame_; }
    Kind kind() const { return kind_; }
    std::string identifier;

    View* layoutParent() const override { return owner_; }
    std::string layoutDescription() const override;

private:
    friend class View;
    friend class LayoutEngine;
    explicit LayoutGuide(Kind kind) : kind_(kind) {}
    Kind kind_;
    View* owner_ = nullptr;
    Rect layoutFrame_;
};

} // namespace zel::platform::ui
