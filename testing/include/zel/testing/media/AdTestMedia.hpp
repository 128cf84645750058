#pragma once

#include <filesystem>

namespace zel::test {

/// Short ad creatives made with ffmpeg on first use and cached in the temporary folder:
/// `ad/index.m3u8` (HLS, 3 s, 1 s segments, a coloured picture with a tone) and `ad/ad.mp4`
/// (the same as progressive MP4).
class AdTestMedia {
public:
    static constexpr double duration = 3.0;
    /// The folder holding `ad/`; throws when ffmpeg fails.
    static const std::filesystem::path& folder();
};

} // namespace zel::test
