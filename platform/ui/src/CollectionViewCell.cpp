/*
 * Builds a cell around one content view that fills it and, through its flexible mask, follows the
 * cell's size; LayoutEngine computes the fitting size.
 */
#include "zel/platform/ui/CollectionViewCell.hpp"

#include "LayoutEngine.hpp"

namespace zel::platform::ui {

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
    contentView_ = View::create({{0, 0}, frame.size});
    contentView_->setAutoresizingMask(flexibleWidth | flexibleHeight);
    addSubview(contentView_);
}

Size CollectionViewCell::fittingSize() {
    return LayoutEngine::fittingSize(*this);
}

} // namespace zel::platform::ui
