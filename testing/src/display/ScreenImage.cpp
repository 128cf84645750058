/*
 * Holds the pixels of a rectangular part of the screen and answers questions about color: where it
 * is, how much of an area it fills, and whether two captures differ. Callers use screen
 * coordinates throughout, and at subtracts the area's origin to reach the row-by-row pixel vector.
 * Searches are first clipped to the captured area, which keeps those lookups inside the vector.
 */
#include "zel/testing/display/ScreenImage.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace zel::test {

ScreenRect ScreenRect::intersected(const ScreenRect& other) const {
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    const int r = std::min(right(), other.right());
    const int b = std::min(bottom(), other.bottom());
    // Rectangles that merely touch count as disjoint and give zero size. Spans 0 to 10 and 6 to 16
    // overlap from 6, with width 4.
    if (r <= left || b <= top)
        return {left, top, 0, 0};
    return {left, top, r - left, b - top};
}

bool Rgb::near(const Rgb& other, int tolerance) const {
    return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
           std::abs(b - other.b) <= tolerance;
}

ScreenImage::ScreenImage(ScreenRect area, std::vector<Rgb> pixels)
    : area_(area), pixels_(std::move(pixels)) {}

Rgb ScreenImage::at(int x, int y) const {
    // The point must lie inside area_. With the origin at (100, 50) and width 20, (103, 52) maps
    // to index 2 * 20 + 3 = 43.
    return pixels_[static_cast<std::size_t>((y - area_.y) * area_.width + (x - area_.x))];
}

std::optional<ColorRegion> ScreenImage::find(const Rgb& color, int tolerance) const {
    return find(color, tolerance, area_);
}

std::optional<ColorRegion> ScreenImage::find(const Rgb& color, int tolerance,
                                             const ScreenRect& within) const {
    const auto area = within.intersected(area_);
    // Starts with the edges swapped so that any match tightens them. Right and bottom are
    // exclusive here, so the size is a plain difference.
    int left = area.right(), top = area.bottom(), right = area.x, bottom = area.y, count = 0;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
            if (at(x, y).near(color, tolerance)) {
                ++count;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    if (count == 0)
        return std::nullopt;
    return ColorRegion{{left, top, right - left, bottom - top}, count};
}

double ScreenImage::fraction(const Rgb& color, int tolerance, const ScreenRect& within) const {
    const auto area = within.intersected(area_);
    // An area wholly outside the capture yields 0 and avoids a division by zero.
    if (area.width == 0 || area.height == 0)
        return 0;
    const auto region = find(color, tolerance, area);
    // Counts matching pixels, not the bounding box: 50 matches in a 20 by 10 area give 0.25. The
    // divisor is the clipped area, so parts of within off the capture don't lower the result.
    return region ? static_cast<double>(region->pixels) / (area.width * area.height) : 0.0;
}

bool ScreenImage::differs(const ScreenImage& other, int tolerance) const {
    // Captures of different areas always differ, even where their shared pixels match.
    if (area_ != other.area_)
        return true;
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        if (!pixels_[i].near(other.pixels_[i], tolerance))
            return true;
    return false;
}

bool ScreenImage::writePng(const std::string& path) const {
    if (empty())
        return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, area_.width, area_.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < area_.height; ++y) {
        // Cairo chooses the stride, so rows are located by it and not by width.
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < area_.width; ++x) {
            const auto& p = pixels_[static_cast<std::size_t>(y) * area_.width + x];
            row[x] = (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
        }
    }
    // Cairo must be told that the pixels were changed directly before it uses the surface again.
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace zel::test
