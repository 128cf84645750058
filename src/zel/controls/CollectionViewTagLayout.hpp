#pragma once

#include "zel/platform/ui/CollectionView.hpp"
#include "zel/platform/ui/CollectionViewFlowLayout.hpp"

#include <memory>

namespace zel {

/// A flow of self-sizing cells whose rows are packed to the left: each row starts at the
/// section's left inset and each cell follows the last one by the inter-item spacing.
class CollectionViewTagLayout : public platform::ui::CollectionViewFlowLayout {
public:
    CollectionViewTagLayout() { automaticEstimatedItemSize = true; }

    std::vector<platform::ui::LayoutAttributes>
    layoutAttributesForElementsIn(const platform::ui::Rect& rect) const override;
};

/// A collection view as tall as its content: its natural size is its content size, so the
/// layout around it grows or shrinks it to show every row.
class DynamicHeightCollectionView : public platform::ui::CollectionView {
public:
    static std::shared_ptr<DynamicHeightCollectionView>
    create(const platform::ui::Rect& frame,
           std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout) {
        return View::make<DynamicHeightCollectionView>(frame, std::move(layout));
    }

    platform::ui::Size intrinsicContentSize() const override { return contentSize(); }
    void layoutSubviews() override;
    std::string typeName() const override { return "DynamicHeightCollectionView"; }

protected:
    friend class platform::ui::View;
    DynamicHeightCollectionView(const platform::ui::Rect& frame,
                                std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout)
        : CollectionView(frame, std::move(layout)) {}

private:
    platform::ui::Size published_{-1, -1};
};

} // namespace zel
