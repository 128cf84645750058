#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {

/// A rectangle of the X screen in pixels, in root-window coordinates.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    /// The part inside `other` (empty when they do not meet).
    ScreenRect intersected(const ScreenRect& other) const;
    bool operator==(const ScreenRect&) const = default;
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    /// Each channel within `tolerance` of `other`'s.
    bool near(const Rgb& other, int tolerance) const;
    bool operator==(const Rgb&) const = default;
};

/// Where a colour was found: the bounding box of its pixels and how many there were.
struct ColorRegion {
    ScreenRect bounds;
    int pixels = 0;
};

/// Pixels read back from the X server, with the screen rectangle they came from.
class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(ScreenRect area, std::vector<Rgb> pixels);

    const ScreenRect& area() const { return area_; }
    bool empty() const { return pixels_.empty(); }
    /// The pixel at screen coordinates (inside `area()`).
    Rgb at(int x, int y) const;

    /// The pixels of `within` (screen coordinates, clipped to the image) near `color`.
    std::optional<ColorRegion> find(const Rgb& color, int tolerance) const;
    std::optional<ColorRegion> find(const Rgb& color, int tolerance,
                                    const ScreenRect& within) const;
    /// The share (0...1) of the pixels of `within` near `color`.
    double fraction(const Rgb& color, int tolerance, const ScreenRect& within) const;
    /// Whether any pixel of `within` differs from `other`'s by more than `tolerance`.
    bool differs(const ScreenImage& other, int tolerance) const;

    /// Writes a PNG, for looking at a failing test's screen.
    bool writePng(const std::string& path) const;

private:
    ScreenRect area_;
    std::vector<Rgb> pixels_;
};

} // namespace zel::test
