/*
 * Converts between RGBA bytes with straight alpha, as bitmaps and images hold them, and Cairo's
 * 32-bit pixels with premultiplied alpha. Both directions work row by row because a surface's
 * stride can exceed its pixel width. Video pixels are the exception: their surface is laid
 * directly over the caller's memory without a copy.
 */
#include "CairoSurfaces.hpp"

#include "zel/platform/ui/Image.hpp"

#include <cmath>

namespace zel::platform::ui {

namespace {

std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
    // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
    return std::uint8_t((c * a + 127) / 255);
}

std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
    // The inverse is not exact: 100 at alpha 128 gives 25564 / 128 = 199, not the original 200. At
    // alpha 0 the colour is lost and reads as 0; the cap handles a colour larger than its alpha.
    return a == 0 ? 0 : std::uint8_t(std::min(255, (c * 255 + a / 2) / a));
}

} // namespace

SurfaceRef surfaceFromRgba(const std::uint8_t* data, int width, int height, int stride) {
    // The stride is in bytes and may include padding, but must cover four bytes per pixel.
    if (!data || width <= 0 || height <= 0 || stride < width * 4)
        return {};
    SurfaceRef ref(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!ref)
        return {};
    // Cairo requires a flush before direct access to the pixels and mark_dirty after writing them.
    cairo_surface_flush(ref.surface);
    unsigned char* out = cairo_image_surface_get_data(ref.surface);
    int outStride = cairo_image_surface_get_stride(ref.surface);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = data + std::size_t(y) * std::size_t(stride);
        auto* dst = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * std::size_t(outStride));
        for (int x = 0; x < width; ++x, src += 4) {
            std::uint8_t a = src[3];
            // Writing whole words with alpha in the top byte matches Cairo's native-endian format
            // on either byte order.
            dst[x] = std::uint32_t(a) << 24 | std::uint32_t(premultiply(src[0], a)) << 16 |
                     std::uint32_t(premultiply(src[1], a)) << 8 | premultiply(src[2], a);
        }
    }
    cairo_surface_mark_dirty(ref.surface);
    return ref;
}

SurfaceRef surfaceOverVideoPixels(const std::uint8_t* data, int width, int height, int stride) {
    // Cairo uses the stride as given, so it must meet Cairo's minimum for the width and be a
    // multiple of 4. The surface borrows `data`, which must outlive it.
    if (!data || width <= 0 || height <= 0 ||
        stride < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) || stride % 4 != 0)
        return {};
    // Cairo only reads a surface it is given to paint from; the cast does not lead to writes.
    return SurfaceRef(cairo_image_surface_create_for_data(
        const_cast<std::uint8_t*>(data), CAIRO_FORMAT_RGB24, width, height, stride));
}

Bitmap bitmapFromSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    auto format = cairo_image_surface_get_format(surface);
    Bitmap bitmap = Bitmap::blank(w, h);
    // Other formats yield a transparent bitmap of the surface's size.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return bitmap;
    const unsigned char* in = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* src =
            reinterpret_cast<const std::uint32_t*>(in + std::size_t(y) * std::size_t(stride));
        std::uint8_t* dst = &bitmap.rgba[std::size_t(y) * std::size_t(w) * 4];
        for (int x = 0; x < w; ++x, dst += 4) {
            std::uint32_t p = src[x];
            // RGB24 leaves the top byte undefined, so alpha is taken as 255, at which
            // unpremultiply returns the colour unchanged.
            std::uint8_t a = format == CAIRO_FORMAT_RGB24 ? 255 : std::uint8_t(p >> 24);
            dst[0] = unpremultiply(std::uint8_t(p >> 16), a);
            dst[1] = unpremultiply(std::uint8_t(p >> 8), a);
            dst[2] = unpremultiply(std::uint8_t(p), a);
            dst[3] = a;
        }
    }
    return bitmap;
}

SurfaceRef surfaceForImage(const Image& image) {
    // Rounding keeps a fractional size from losing a pixel: 33.333 points at scale 3 give 100,
    // where truncation would give 99.
    int w = int(std::lround(image.size().width * image.scale()));
    int h = int(std::lround(image.size().height * image.scale()));
    // A buffer shorter than the computed size is refused, since the conversion would read past its
    // end.
    if (image.pixels().empty() || image.pixels().size() < std::size_t(w) * std::size_t(h) * 4)
        return {};
    return surfaceFromRgba(image.pixels().data(), w, h, w * 4);
}

} // namespace zel::platform::ui
