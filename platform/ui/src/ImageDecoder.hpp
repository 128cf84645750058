#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel::platform::ui {

/// The most pixels an image may hold: 4096 × 4096, 64 MB decoded.
constexpr std::size_t defaultMaxImagePixels = 4096 * 4096;

/// Pixels decoded from an image file: straight RGBA rows, packed.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Decodes PNG, JPEG, GIF (its first frame) or any other format the system's image loaders
/// read, turned upright by its orientation tag. A picture cut short keeps what could be read
/// of it. Nullopt for bytes that are no image, of which no pixel could be read, or that declare
/// more than `maxPixels` pixels: the size is checked as soon as the header has been read,
/// before the pixels are made. Safe to call from any thread.
std::optional<DecodedImage> decodeImage(const std::uint8_t* bytes, std::size_t size,
                                        std::size_t maxPixels);

} // namespace zel::platform::ui
