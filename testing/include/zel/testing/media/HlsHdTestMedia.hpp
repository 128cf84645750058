#pragma once

#include <filesystem>

namespace zel::test {

/// HLS media made with ffmpeg on first use and cached like the other test media, at the size
/// a viewer watches: `hd/master.m3u8`, 45 s of 1280x720 at 30 fps (moving test picture,
/// 3 Mbit/s, 2 s segments) with two audio renditions, "en" at 440 Hz (default) and "de" at
/// 880 Hz. For benchmarks: generating it takes some seconds.
class HlsHdTestMedia {
public:
    static constexpr double durationSeconds = 45.0;

    /// The folder holding the media; throws when ffmpeg fails.
    static const std::filesystem::path& folder();
};

} // namespace zel::test
