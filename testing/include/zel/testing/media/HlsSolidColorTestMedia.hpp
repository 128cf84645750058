#pragma once

#include <cstdint>
#include <filesystem>

namespace zel::test {

/// HLS media made with ffmpeg on first use and cached like the other test media:
/// `solid/index.m3u8`, 30 s of one flat colour (320x180, 25 fps, sine audio, 2 s segments).
/// A colour no view of ours uses, so that a test finding it on screen knows it sees the
/// stream's picture.
class HlsSolidColorTestMedia {
public:
    /// The stream's colour as it should reach the screen (within a tolerance of about 16:
    /// the picture goes through 4:2:0 video and back).
    static constexpr std::uint8_t red = 0x30, green = 0xC0, blue = 0x50;
    static constexpr double durationSeconds = 30.0;

    /// The folder holding the media; throws when ffmpeg fails.
    static const std::filesystem::path& folder();
};

} // namespace zel::test
