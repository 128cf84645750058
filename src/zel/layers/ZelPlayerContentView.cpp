/*
 * Turns a layout pass into a size class event, sent before the base class does its own layout.
 */
#include "zel/layers/ZelPlayerContentView.hpp"

namespace zel {

void ZelPlayerContentView::layoutSubviews() {
    const auto current = sizeClass_.value()->size;
    const auto size = frame().size;
    if (current.width != size.width || current.height != size.height)
        sizeClass_.accept(ZelSizeClass::create(size));
    View::layoutSubviews();
}

} // namespace zel
