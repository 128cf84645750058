#pragma once

#include "zel/platform/Url.hpp"
#include "zel/platform/cast/MediaMetadata.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace zel::platform::cast {

enum class MediaStreamType { none, buffered, live, unknown };

/// What a receiver is asked to load, and what it reports it plays.
struct MediaInformation {
    std::optional<Url> contentURL;
    std::string contentID;
    MediaStreamType streamType = MediaStreamType::buffered;
    /// The MIME type, e.g. "application/x-mpegURL".
    std::string contentType;
    std::optional<MediaMetadata> metadata;
    /// Seconds; negative when unknown (a live stream).
    double streamDuration = -1;
    /// A JSON text the sender's and the receiver's applications agree on.
    std::optional<std::string> customData;
    friend bool operator==(const MediaInformation&, const MediaInformation&) = default;
};

enum class MediaPlayerState { unknown, idle, playing, paused, buffering, loading };

enum class MediaPlayerIdleReason { none, finished, cancelled, interrupted, error };

/// What the receiver reports of the media it plays. Numbers come from the receiver as it sent
/// them: a caller that turns them into whole seconds checks their range first.
struct MediaStatus {
    /// 0 while the receiver plays nothing of this sender's; from 1 on, the receiver's media
    /// session.
    std::int64_t mediaSessionID = 0;
    MediaPlayerState playerState = MediaPlayerState::unknown;
    MediaPlayerIdleReason idleReason = MediaPlayerIdleReason::none;
    std::optional<MediaInformation> mediaInformation;
    double streamPosition = 0;
    double playbackRate = 1;
    /// The stream's own volume, 0 to 1, and mute flag (not the device's).
    float volume = 1;
    bool isMuted = false;
    std::optional<std::string> customData;
    friend bool operator==(const MediaStatus&, const MediaStatus&) = default;
};

enum class MediaResumeState { unchanged, play, pause };

struct MediaLoadOptions {
    bool autoplay = true;
    /// Seconds from the start; none leaves the choice to the receiver.
    std::optional<double> playPosition;
    double playbackRate = 1;
    /// Handed to the receiver application as the load's credentials.
    std::optional<std::string> credentials;
    /// A JSON text.
    std::optional<std::string> customData;
    friend bool operator==(const MediaLoadOptions&, const MediaLoadOptions&) = default;
};

struct MediaSeekOptions {
    /// Seconds from the start, or from the current position when `relative`; none sends no
    /// position (the receiver application may read the custom data instead).
    std::optional<double> interval;
    bool relative = false;
    MediaResumeState resumeState = MediaResumeState::unchanged;
    /// A JSON text.
    std::optional<std::string> customData;
    friend bool operator==(const MediaSeekOptions&, const MediaSeekOptions&) = default;
};

} // namespace zel::platform::cast
