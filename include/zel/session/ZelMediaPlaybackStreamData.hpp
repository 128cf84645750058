#pragma once

#include "zel/session/ZelMediaAudioTrack.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zel {

/// The live values of a stream. Times are seconds; `buffer` and `positionPercent` are fractions
/// of the stream; `volume` is 0 to 1. A channel's stream data is live: two reads may differ.
class ZelMediaPlaybackStreamData {
public:
    virtual ~ZelMediaPlaybackStreamData() = default;

    virtual ZelMediaSessionStreamType streamType() const = 0;
    virtual ZelMediaSessionOutputChannel outputChannel() const = 0;
    virtual bool isMuted() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool isVideoPlaying() const = 0;
    /// The item played to its end and has not moved since.
    virtual bool isVideoAtEnd() const = 0;
    virtual float volume() const = 0;
    virtual float buffer() const = 0;
    virtual float positionPercent() const = 0;
    virtual float positionSeconds() const = 0;
    /// Live only: seconds from the position to the live edge.
    virtual float livestreamOffset() const = 0;
    virtual LivestreamSeekableRange livestreamSeekableRange() const = 0;
    /// -1 while no item is loaded; NaN for a live stream.
    virtual float duration() const = 0;
    /// Observed bits per second; 0 when none is known.
    virtual double bitrate() const = 0;

    /// None before the tracks are known.
    virtual std::optional<std::vector<ZelMediaAudioTrack>> audioTracks() const = 0;
    virtual void setAudioTracks(std::optional<std::vector<ZelMediaAudioTrack>> tracks) = 0;
    /// A session token that travels with the stream data to the next channel.
    virtual std::optional<std::string> sessionData() const = 0;
    virtual void setSessionData(std::optional<std::string> data) = 0;
};

} // namespace zel
