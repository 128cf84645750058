#pragma once

#include "zel/platform/ui/Bitmap.hpp"

#include <cairo.h>

#include <cstdint>

namespace zel::platform::ui {

class Image;

/// An owned Cairo surface reference.
struct SurfaceRef {
    cairo_surface_t* surface = nullptr;
    SurfaceRef() = default;
    explicit SurfaceRef(cairo_surface_t* s) : surface(s) {}
    SurfaceRef(const SurfaceRef&) = delete;
    SurfaceRef& operator=(const SurfaceRef&) = delete;
    SurfaceRef(SurfaceRef&& o) noexcept : surface(o.surface) { o.surface = nullptr; }
    SurfaceRef& operator=(SurfaceRef&& o) noexcept {
        std::swap(surface, o.surface);
        return *this;
    }
    ~SurfaceRef() {
        if (surface)
            cairo_surface_destroy(surface);
    }
    explicit operator bool() const {
        return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    }
};

/// Straight RGBA rows into a premultiplied ARGB32 surface.
SurfaceRef surfaceFromRgba(const std::uint8_t* data, int width, int height, int stride);
/// Opaque 0xXXRRGGBB rows as an RGB24 surface over the caller's bytes, which must outlive it;
/// null when Cairo cannot take the layout as it is.
SurfaceRef surfaceOverVideoPixels(const std::uint8_t* data, int width, int height, int stride);
/// A premultiplied ARGB32 or RGB24 surface back to straight RGBA.
Bitmap bitmapFromSurface(cairo_surface_t* surface);
/// The pixels of `image`; null when it has none.
SurfaceRef surfaceForImage(const Image& image);

} // namespace zel::platform::ui
