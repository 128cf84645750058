#pragma once

#include "zel/platform/ui/Color.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::ui {

/// Pixels in memory: 8-bit RGBA, straight (not premultiplied) alpha, rows packed.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    static Bitmap blank(int width, int height);
    /// Clear for coordinates outside the bitmap.
    Color pixelAt(int x, int y) const;
    /// Null when the file is missing or not a PNG.
    static std::optional<Bitmap> readPng(const std::string& path);
    bool writePng(const std::string& path) const;
};

} // namespace zel::platform::ui
