#pragma once

#include <chrono>
#include <optional>

namespace zel {

/// Whether playback starts by itself, and at which instant of the stream. Shared by reference:
/// the player and the media session write it while the video plays.
class ZelPlaybackOptions {
public:
    ZelPlaybackOptions() = default;
    ZelPlaybackOptions(const ZelPlaybackOptions&) = delete;
    ZelPlaybackOptions& operator=(const ZelPlaybackOptions&) = delete;

    bool autoplay = false;
    /// Never read from the document: set by a seek to a date, cleared once playback started.
    std::optional<std::chrono::system_clock::time_point> startDate;
};

} // namespace zel
