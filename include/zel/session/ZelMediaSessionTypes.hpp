#pragma once

namespace zel {

/// The kind of a playback channel.
enum class ZelMediaPlaybackChannelType { avPlayer, chromeCast };

/// What plays: on demand, live, or nothing known yet (no item).
enum class ZelMediaSessionStreamType { vod, livestream, unknown };

/// Where picture and sound go.
enum class ZelMediaSessionOutputChannel {
    airPlay,   // an external wireless or cable output
    avPlayer,  // the device itself
    chromeCast // a cast receiver
};

/// How an active session plays.
enum class ZelMediaSessionPlayingState { initializing, playing, paused };

/// The seekable window of a live stream, in seconds: from `start` to `start + duration`.
struct LivestreamSeekableRange {
    float start = 0.0f;
    float duration = 0.0f;

    friend bool operator==(const LivestreamSeekableRange&,
                           const LivestreamSeekableRange&) = default;
};

const char* toString(ZelMediaPlaybackChannelType type);
const char* toString(ZelMediaSessionStreamType type);
const char* toString(ZelMediaSessionOutputChannel channel);
const char* toString(ZelMediaSessionPlayingState state);

} // namespace zel
