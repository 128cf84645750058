#pragma once

#include <filesystem>
#include <string>

namespace zel::test {

/// HLS media made with ffmpeg on first use and cached in the temporary folder, shared by the
/// test processes: `vod/index.m3u8` (20 s, 320x180, sine audio, 2 s segments) and
/// `alt/master.m3u8` (the same picture with "en" and "de" audio renditions).
class HlsTestMedia {
public:
    /// The folder holding the media; throws when ffmpeg fails.
    static const std::filesystem::path& folder();

    /// A live playlist over the VOD segments: a window of `windowSegments` starting at
    /// segment `first`, without an end tag.
    static std::string livePlaylist(int first, int windowSegments);
};

} // namespace zel::test
