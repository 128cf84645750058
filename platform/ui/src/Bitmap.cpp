/*
 * Stores pixels as rows of four-byte RGBA without padding, and reads and writes them as PNG
 * through Cairo surfaces.
 */
#include "zel/platform/ui/Bitmap.hpp"

#include "CairoSurfaces.hpp"

namespace zel::platform::ui {

Bitmap Bitmap::blank(int width, int height) {
    Bitmap b;
    b.width = std::max(0, width);
    b.height = std::max(0, height);
    // Widening before the multiplication keeps large dimensions from overflowing int. Negative
    // ones were already raised to 0, giving an empty buffer.
    b.rgba.assign(std::size_t(b.width) * std::size_t(b.height) * 4, 0);
    return b;
}

Color Bitmap::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color::clear();
    const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    return Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}

std::optional<Bitmap> Bitmap::readPng(const std::string& path) {
    SurfaceRef surface(cairo_image_surface_create_from_png(path.c_str()));
    if (!surface)
        return std::nullopt;
    return bitmapFromSurface(surface.surface);
}

bool Bitmap::writePng(const std::string& path) const {
    // A bitmap with no width or height yields no surface, so the write reports false.
    auto surface = surfaceFromRgba(rgba.data(), width, height, width * 4);
    return surface &&
           cairo_surface_write_to_png(surface.surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace zel::platform::ui
