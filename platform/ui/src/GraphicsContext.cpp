/*
 * Draws filled shapes, images and video frames through a cairo context, and tracks the current
 * context separately for each thread. A Scope installs its context and puts the former one back
 * when it ends, so scopes nest and must end in reverse order.
 */
#include "zel/platform/ui/GraphicsContext.hpp"

#include "CairoDrawing.hpp"
#include "CairoSurfaces.hpp"
#include "zel/platform/ui/ContentPlacement.hpp"
#include "zel/platform/ui/Image.hpp"

namespace zel::platform::ui {

namespace {
thread_local GraphicsContext* currentContext = nullptr;
} // namespace

GraphicsContext* GraphicsContext::current() {
    return currentContext;
}

GraphicsContext::Scope::Scope(GraphicsContext& context) : previous_(currentContext) {
    currentContext = &context;
}

GraphicsContext::Scope::~Scope() {
    currentContext = previous_;
}

void GraphicsContext::fillRect(const Rect& rect, const Color& color) {
    fillRoundedRect(rect, 0, color);
}

void GraphicsContext::fillRoundedRect(const Rect& rect, double radius, const Color& color) {
    roundedRectPath(cairo_, rect, radius);
    setSourceColor(cairo_, color);
    cairo_fill(cairo_);
}

void GraphicsContext::fillEllipse(const Rect& rect, const Color& color) {
    // A zero width or height would make the scale below impossible to invert, which puts the cairo
    // context into a lasting error state.
    if (rect.isEmpty())
        return;
    // The path is a unit circle stretched to the rect: 40 by 20 scales by 20 and 10. Restoring
    // undoes the matrix but keeps the path, which cairo does not save with the state.
    cairo_save(cairo_);
    cairo_translate(cairo_, rect.midX(), rect.midY());
    cairo_scale(cairo_, rect.width() / 2, rect.height() / 2);
    cairo_arc(cairo_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cairo_);
    setSourceColor(cairo_, color);
    cairo_fill(cairo_);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, std::optional<Color> tint) {
    if (auto surface = surfaceForImage(image))
        paintSurface(cairo_, surface.surface, rect, tint);
}

void GraphicsContext::drawPixels(const VideoPixels& pixels, const Rect& bounds, ContentMode mode) {
    auto surface = surfaceOverVideoPixels(pixels.data, pixels.width, pixels.height, pixels.stride);
    if (!surface)
        return;
    Rect placed = placeContent(mode, {double(pixels.width), double(pixels.height)}, bounds);
    cairo_save(cairo_);
    // Confines the frame to bounds even where the placed rect reaches past them.
    cairo_rectangle(cairo_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
    cairo_clip(cairo_);
    paintSurface(cairo_, surface.surface, placed);
    cairo_restore(cairo_);
}

} // namespace zel::platform::ui
