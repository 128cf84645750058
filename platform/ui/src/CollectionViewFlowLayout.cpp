/*
 * Breaks a list of item sizes into lines and turns them into frames, for vertical or horizontal
 * scrolling. Both layoutItems variants run the shared flow function, differing only in whether
 * spare room is spread between items, and store the frames and the content size.
 * layoutAttributesForElementsIn then answers from those stored frames, so layoutItems has to run
 * first.
 */
#include "zel/platform/ui/CollectionViewFlowLayout.hpp"

#include <algorithm>

namespace zel::platform::ui {

namespace {

// Lays out along "across" (x for vertical scrolling) and stacks lines along "down"; the
// horizontal direction swaps the axes on the way in and out.
std::vector<LayoutAttributes> flow(const CollectionViewFlowLayout& layout,
                                   const std::vector<Size>& sizes, Size bounds, bool justify,
                                   Size& contentSize) {
    bool vertical = layout.scrollDirection == ScrollDirection::vertical;
    auto across = [&](Size s) { return vertical ? s.width : s.height; };
    auto down = [&](Size s) { return vertical ? s.height : s.width; };
    const EdgeInsets& in = layout.sectionInset;
    double startAcross = vertical ? in.left : in.top;
    double available = across(bounds) - (vertical ? in.left + in.right : in.top + in.bottom);
    double lineStart = vertical ? in.top : in.left;

    std::vector<LayoutAttributes> out;
    std::size_t i = 0;
    double cursor = lineStart;
    bool firstLine = true;
    while (i < sizes.size()) {
        // Take items while they fit; a line always takes at least one.
        std::size_t end = i;
        double used = 0;
        while (end < sizes.size()) {
            // Spacing counts only between items, so the first one on a line adds just its own
            // extent.
            double extra = across(sizes[end]) + (end > i ? layout.minimumInteritemSpacing : 0);
            // The small tolerance keeps an item on the line when rounding pushes an exact fit
            // slightly over. An item larger than the available room still gets a line of its own.
            if (end > i && used + extra > available + 1e-9)
                break;
            used += extra;
            ++end;
        }
        std::size_t count = end - i;
        double lineDepth = 0;
        for (std::size_t k = i; k < end; ++k)
            lineDepth = std::max(lineDepth, down(sizes[k]));
        double gap = layout.minimumInteritemSpacing;
        // Spare room is shared among the gaps. Three items of 100 with spacing 10 use 320; with
        // 330 available each gap grows to 10 + 10 / 2 = 15, giving positions 0, 115 and 230, and
        // the last item ends at the edge. A single item has no gap, hence the count check.
        if (justify && count > 1)
            gap += (available - used) / double(count - 1);
        if (!firstLine)
            cursor += layout.minimumLineSpacing;
        double position = startAcross;
        for (std::size_t k = i; k < end; ++k) {
            // Shorter items are centred in the line: one of depth 20 in a line of depth 40 starts
            // 10 further down.
            double a = position, d = cursor + (lineDepth - down(sizes[k])) / 2;
            Rect frame = vertical ? Rect{a, d, sizes[k].width, sizes[k].height}
                                  : Rect{d, a, sizes[k].width, sizes[k].height};
            out.push_back({k, frame, true});
            position += across(sizes[k]) + gap;
        }
        cursor += lineDepth;
        firstLine = false;
        i = end;
    }
    // Line spacing was added only before later lines, so none trails here. With no items the depth
    // is just the two insets.
    double depth = cursor + (vertical ? in.bottom : in.right);
    contentSize = vertical ? Size{bounds.width, depth} : Size{depth, bounds.height};
    return out;
}

} // namespace

// Only clears the flag; CollectionView measures again when its next layout pass sees it.
void CollectionViewFlowLayout::invalidateLayout() {
    valid_ = false;
}

std::vector<LayoutAttributes> CollectionViewFlowLayout::layoutItems(const std::vector<Size>& sizes,
                                                                    Size bounds) {
    attributes_ = flow(*this, sizes, bounds, true, contentSize_);
    return attributes_;
}

std::vector<LayoutAttributes> LeftAlignedFlowLayout::layoutItems(const std::vector<Size>& sizes,
                                                                 Size bounds) {
    attributes_ = flow(*this, sizes, bounds, false, contentSize_);
    return attributes_;
}

std::vector<LayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForElementsIn(const Rect& rect) const {
    std::vector<LayoutAttributes> out;
    for (const auto& a : attributes_) {
        const Rect& f = a.frame;
        // Strict comparisons leave out frames that merely touch the edge of the rectangle.
        if (f.maxX() > rect.minX() && f.minX() < rect.maxX() && f.maxY() > rect.minY() &&
            f.minY() < rect.maxY())
            out.push_back(a);
    }
    return out;
}

} // namespace zel::platform::ui
