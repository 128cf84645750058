/*
 * Shows one image. Storing it restarts measuring and drawing, while size, placement and tint are
 * worked out from the stored image on each call instead of being kept.
 */
#include "zel/platform/ui/ImageView.hpp"

#include "zel/platform/ui/ContentPlacement.hpp"

namespace zel::platform::ui {

void ImageView::setImage(ImagePtr image) {
    image_ = std::move(image);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const {
    if (!image_)
        return {noIntrinsicMetric, noIntrinsicMetric};
    return image_->size();
}

Rect ImageView::imageRect() const {
    // Without an image a zero size is placed.
    return placeContent(contentMode(), image_ ? image_->size() : Size{}, bounds());
}

std::optional<Color> ImageView::renderedTint() const {
    if (!image_ || image_->renderingMode() != ImageRenderingMode::alwaysTemplate)
        return std::nullopt;
    return tintColor();
}

} // namespace zel::platform::ui
