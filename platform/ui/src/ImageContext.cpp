/*
 * Provides an off-screen cairo surface to draw on and turns the result into an Image. begin checks
 * the size, creates the surface and its cairo context, and returns null if a step fails; makeImage
 * then reads the pixels back.
 */
#include "zel/platform/ui/ImageContext.hpp"

#include "CairoSurfaces.hpp"
#include "zel/platform/ui/Screen.hpp"

#include <cmath>

namespace zel::platform::ui {

struct ImageContext::Surface {
    SurfaceRef surface;
    cairo_t* cairo = nullptr;
    int width = 0;
    int height = 0;

    // Runs before the members are destroyed, so the cairo context goes before its surface, also
    // when begin gives up early.
    ~Surface() {
        if (cairo)
            cairo_destroy(cairo);
    }
};

std::unique_ptr<ImageContext> ImageContext::begin(Size size, bool opaque, double scale) {
    if (scale == 0)
        scale = Screen::scale();
    // Written as negated comparisons so that NaN is refused too.
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0))
        return nullptr;
    // Sized as images drawn in code count their pixels.
    double w = std::round(size.width * scale), h = std::round(size.height * scale);
    // At scale 2, a width of 10.3 becomes 21 pixels, while 0.2 rounds to 0 and is refused.
    if (!(w >= 1 && h >= 1 && w <= 16384 && h <= 16384))
        return nullptr;
    auto surface = std::make_unique<Surface>();
    surface->width = int(w);
    surface->height = int(h);
    surface->surface = SurfaceRef(cairo_image_surface_create(
        opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, surface->width, surface->height));
    if (!surface->surface)
        return nullptr;
    surface->cairo = cairo_create(surface->surface.surface);
    // cairo_create reports failure through the status of the object it returns, not through null.
    if (cairo_status(surface->cairo) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_scale(surface->cairo, scale, scale);
    return std::unique_ptr<ImageContext>(new ImageContext(size, scale, std::move(surface)));
}

ImageContext::ImageContext(Size size, double scale, std::unique_ptr<Surface> surface)
    : size_(size), scale_(scale), surface_(std::move(surface)),
      context_(std::make_unique<GraphicsContext>(surface_->cairo, scale)) {}

ImageContext::~ImageContext() = default;

ImagePtr ImageContext::makeImage() const {
    Bitmap bitmap = bitmapFromSurface(surface_->surface.surface);
    return Image::withPixels(size_, scale_, std::move(bitmap.rgba));
}

} // namespace zel::platform::ui
