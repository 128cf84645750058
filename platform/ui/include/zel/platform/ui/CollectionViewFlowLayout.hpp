#pragma once

#include "zel/platform/ui/Geometry.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace zel::platform::ui {

class CollectionView;

enum class ScrollDirection { vertical = 0, horizontal = 1 };

struct LayoutAttributes {
    std::size_t item = 0;
    Rect frame;
    /// Cells only here; supplementary views are not laid out by this layout.
    bool isCell = true;
};

/// Lines items up in rows (vertical scrolling) or columns (horizontal) and wraps. Within a
/// line that holds more than one item the free space goes evenly between them; a single item
/// sits at the line's start.
class CollectionViewFlowLayout {
public:
    virtual ~CollectionViewFlowLayout() = default;

    ScrollDirection scrollDirection = ScrollDirection::vertical;
    Size itemSize{50, 50};
    /// Set for self-sizing cells: each cell is measured from its content.
    bool automaticEstimatedItemSize = false;
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    /// The flow-layout delegate's size for an item; `itemSize` when absent.
    std::function<std::optional<Size>(std::size_t item)> sizeForItem;

    /// Recomputes on the next layout pass.
    void invalidateLayout();
    bool isValid() const { return valid_; }

    /// Places `sizes` within `bounds`; fills `contentSize`.
    virtual std::vector<LayoutAttributes> layoutItems(const std::vector<Size>& sizes, Size bounds);
    /// The attributes whose frames meet `rect`, from the last layout.
    virtual std::vector<LayoutAttributes> layoutAttributesForElementsIn(const Rect& rect) const;
    Size contentSize() const { return contentSize_; }

protected:
    std::vector<LayoutAttributes> attributes_;
    Size contentSize_;

private:
    friend class CollectionView;
    bool valid_ = false;
};

/// Items packed from the start of each line, `minimumInteritemSpacing` apart: the wrapping
/// "tag" flow.
class LeftAlignedFlowLayout : public CollectionViewFlowLayout {
public:
    std::vector<LayoutAttributes> layoutItems(const std::vector<Size>& sizes, Size bounds) override;
};

} // namespace zel::platform::ui
