#pragma once

#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <memory>

namespace zel::platform::av {
class MediaPlayer;
}

namespace zel {

/// The local channel's live stream data. Only the channel writes `values`; stream type, output
/// channel and bitrate are read from the duration, the audio route and the player's item.
class AVPlayerStreamDataProvider final : public ZelMediaPlaybackStreamData {
public:
    struct Values {
        // Until the first observations arrive, the stream reads as muted, loading and at end.
        bool isMuted = true;
        bool isLoading = true;
        bool isVideoPlaying = false;
        bool isVideoAtEnd = true;
        float volume = 0.0f;
        float buffer = 0.0f;
        float positionPercent = 0.0f;
        float positionSeconds = 0.0f;
        float livestreamOffset = 0.0f;
        LivestreamSeekableRange livestreamSeekableRange;
        /// -1 marks a player without item.
        float duration = -1.0f;
        std::optional<std::string> sessionData;
        std::optional<std::vector<ZelMediaAudioTrack>> audioTracks;
    };

    explicit AVPlayerStreamDataProvider(std::shared_ptr<platform::av::MediaPlayer> player)
        : player_(std::move(player)) {}

    Values values;

    /// Unknown at -1, live at NaN, on-demand otherwise (an infinite duration included).
    ZelMediaSessionStreamType streamType() const override;
    /// AirPlay when the audio route has an AirPlay or HDMI output.
    ZelMediaSessionOutputChannel outputChannel() const override;
    bool isMuted() const override { return values.isMuted; }
    bool isLoading() const override { return values.isLoading; }
    bool isVideoPlaying() const override { return values.isVideoPlaying; }
    bool isVideoAtEnd() const override { return values.isVideoAtEnd; }
    float volume() const override { return values.volume; }
    float buffer() const override { return values.buffer; }
    float positionPercent() const override { return values.positionPercent; }
    float positionSeconds() const override { return values.positionSeconds; }
    float livestreamOffset() const override { return values.livestreamOffset; }
    LivestreamSeekableRange livestreamSeekableRange() const override {
        return values.livestreamSeekableRange;
    }
    float duration() const override { return values.duration; }
    /// The first access-log event's observed bitrate; 0 without one or when not finite.
    double bitrate() const override;
    std::optional<std::string> sessionData() const override { return values.sessionData; }
    void setSessionData(std::optional<std::string> data) override {
        values.sessionData = std::move(data);
    }
    std::optional<std::vector<ZelMediaAudioTrack>> audioTracks() const override {
        return values.audioTracks;
    }
    void setAudioTracks(std::optional<std::vector<ZelMediaAudioTrack>> tracks) override {
        values.audioTracks = std::move(tracks);
    }

private:
    const std::shared_ptr<platform::av::MediaPlayer> player_;
};

} // namespace zel
