#include "zel/platform/ui/ImageView.hpp"

#include <algorithm>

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
    Rect b = bounds();
    if (!image_ || image_->size().width <= 0 || image_->size().height <= 0)
        return b;
    Size s = image_->size();
    switch (contentMode()) {
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
        double fx = b.width() / s.width, fy = b.height() / s.height;
        double f =
            contentMode() == ContentMode::scaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        Size d{s.width * f, s.height * f};
        return {b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height};
    }
    case ContentMode::center:
        return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
    default:
        return b;
    }
}

std::optional<Color> ImageView::renderedTint() const {
    if (!image_ || image_->renderingMode() != ImageRenderingMode::alwaysTemplate)
        return std::nullopt;
    return tintColor();
}

} // namespace zel::platform::ui
