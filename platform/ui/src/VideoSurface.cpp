/*
 * Draws the current picture of a video surface into the given bounds, and draws nothing when there
 * is no graphics context or no picture yet.
 */
#include "zel/platform/ui/VideoSurface.hpp"

#include "zel/platform/ui/GraphicsContext.hpp"

namespace zel::platform::ui {

void VideoSurface::drawPicture(const Rect& bounds) {
    auto* context = GraphicsContext::current();
    if (!context)
        return;
    const auto picture = currentPicture();
    if (!picture)
        return;
    context->drawPixels({picture->width, picture->height, picture->stride, picture->data}, bounds,
                        pictureContentMode());
}

} // namespace zel::platform::ui
