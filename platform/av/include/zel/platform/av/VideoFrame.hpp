#pragma once

#include <cstdint>
#include <vector>

namespace zel::platform::av {

/// One decoded picture, 8-bit RGBA, rows `stride` bytes apart.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    double time = 0.0;
    std::vector<std::uint8_t> pixels;
};

} // namespace zel::platform::av
