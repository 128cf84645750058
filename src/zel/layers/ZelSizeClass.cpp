/*
 * Sorts a size into layout classes by its proportions and fixed limits.
 */
#include "zel/layers/ZelSizeClass.hpp"

namespace zel {

using platform::ui::Size;

ZelSizeClass::SmartType ZelSizeClass::smartType() const {
    const double w = size.width, h = size.height;
    if (w == 0 && h == 0)
        return SmartType::unknown;
    // Also catches a single zero side, so the division below has a divisor of at least 180.
    if (w < 320 || h < 180)
        return SmartType::thumb;
    const double r = w / h;
    if (r > 1) {
        // 210.9375 is 375 × 9 / 16: the height of a 16:9 picture at the smallest phone width.
        if (w < 375 || h < 210.9375)
            return SmartType::smallLandscape;
        // 400 × 225 gets here and is compact; 500 × 200 was small because of its height.
        return w <= 414 ? SmartType::compactLandscape : SmartType::regularLandscape;
    }
    if (r < 1)
        return h <= 667 ? SmartType::compactPortrait : SmartType::regularPortrait;
    return SmartType::thumb;
}

Size ZelSizeClass::widthHeightRelation() const {
    return {1, size.width / size.height};
}

Size ZelSizeClass::heightWidthRelationn() const {
    return {size.height / size.width, 1};
}

} // namespace zel
