#include "CollectionViewTagLayout.hpp"

namespace zel {

using namespace platform::ui;

std::vector<LayoutAttributes>
CollectionViewTagLayout::layoutAttributesForElementsIn(const Rect& rect) const {
    auto attributes = CollectionViewFlowLayout::layoutAttributesForElementsIn(rect);
    double x = sectionInset.left;
    double rowBottom = -1.0;
    for (auto& a : attributes) {
        if (!a.isCell)
            continue;
        if (a.frame.minY() >= rowBottom)
            x = sectionInset.left;
        a.frame.origin.x = x;
        x += a.frame.width() + minimumInteritemSpacing;
        rowBottom = a.frame.maxY();
    }
    return attributes;
}

void DynamicHeightCollectionView::layoutSubviews() {
    CollectionView::layoutSubviews();
    Size natural = intrinsicContentSize();
    // Told once per new size: the layout that follows lays this view out again, and telling
    // it the same size again would never let the layout settle.
    if (bounds().size != natural && natural != published_) {
        published_ = natural;
        invalidateIntrinsicContentSize();
    }
}

} // namespace zel
