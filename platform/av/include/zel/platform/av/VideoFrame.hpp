#pragma once

#include <cstdint>
#include <memory>

namespace zel::platform::av {

/// One decoded, opaque picture: each pixel one native-endian 32-bit word 0xAARRGGBB (bytes B, G,
/// R, A on a little-endian machine), the layout Cairo and GDK draw from as it is; rows `stride`
/// bytes apart. `pixels` points at the first row and keeps the decoder's buffer alive: a frame
/// is shared, never copied.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    double time = 0.0;
    std::shared_ptr<const std::uint8_t> pixels;
};

} // namespace zel::platform::av
