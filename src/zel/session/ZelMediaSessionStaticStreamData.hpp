#pragma once

#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <memory>

namespace zel {

/// A frozen copy of a channel's stream data, handed from one channel to the next. Shared by
/// reference: a channel that receives it may write `audioTracks` and `sessionData` into the
/// very object the session made.
class ZelMediaSessionStaticStreamData final : public ZelMediaPlaybackStreamData {
public:
    /// Reads each value of `source` once, in declaration order, and copies it unchanged (-1,
    /// NaN and infinities included). `sessionData` and `audioTracks` are copied too.
    static std::shared_ptr<ZelMediaSessionStaticStreamData>
    captureFrom(const ZelMediaPlaybackStreamData& source);
    /// A new snapshot of no stream at all: no item (duration -1, type unknown), nothing
    /// playing, loading or muted, on the device, no tracks.
    static std::shared_ptr<ZelMediaSessionStaticStreamData> neutral();

    ZelMediaSessionStreamType streamType() const override { return streamType_; }
    ZelMediaSessionOutputChannel outputChannel() const override { return outputChannel_; }
    bool isMuted() const override { return isMuted_; }
    bool isLoading() const override { return isLoading_; }
    bool isVideoPlaying() const override { return isVideoPlaying_; }
    bool isVideoAtEnd() const override { return isVideoAtEnd_; }
    float volume() const override { return volume_; }
    float buffer() const override { return buffer_; }
    float positionPercent() const override { return positionPercent_; }
    float positionSeconds() const override { return positionSeconds_; }
    float livestreamOffset() const override { return livestreamOffset_; }
    LivestreamSeekableRange livestreamSeekableRange() const override {
        return livestreamSeekableRange_;
    }
    float duration() const override { return duration_; }
    double bitrate() const override { return bitrate_; }
    std::optional<std::string> sessionData() const override { return sessionData_; }
    std::optional<std::vector<ZelMediaAudioTrack>> audioTracks() const override {
        return audioTracks_;
    }

    void setStreamType(ZelMediaSessionStreamType value) { streamType_ = value; }
    void setOutputChannel(ZelMediaSessionOutputChannel value) { outputChannel_ = value; }
    void setIsMuted(bool value) { isMuted_ = value; }
    void setIsLoading(bool value) { isLoading_ = value; }
    void setIsVideoPlaying(bool value) { isVideoPlaying_ = value; }
    void setIsVideoAtEnd(bool value) { isVideoAtEnd_ = value; }
    void setVolume(float value) { volume_ = value; }
    void setBuffer(float value) { buffer_ = value; }
    void setPositionPercent(float value) { positionPercent_ = value; }
    void setPositionSeconds(float value) { positionSeconds_ = value; }
    void setLivestreamOffset(float value) { livestreamOffset_ = value; }
    void setLivestreamSeekableRange(LivestreamSeekableRange value) {
        livestreamSeekableRange_ = value;
    }
    void setDuration(float value) { duration_ = value; }
    void setBitrate(double value) { bitrate_ = value; }
    void setSessionData(std::optional<std::string> value) override {
        sessionData_ = std::move(value);
    }
    void setAudioTracks(std::optional<std::vector<ZelMediaAudioTrack>> value) override {
        audioTracks_ = std::move(value);
    }

private:
    ZelMediaSessionStaticStreamData() = default;

    ZelMediaSessionStreamType streamType_ = ZelMediaSessionStreamType::unknown;
    ZelMediaSessionOutputChannel outputChannel_ = ZelMediaSessionOutputChannel::avPlayer;
    bool isMuted_ = false;
    bool isLoading_ = false;
    bool isVideoPlaying_ = false;
    bool isVideoAtEnd_ = false;
    float volume_ = 0.0f;
    float buffer_ = 0.0f;
    float positionPercent_ = 0.0f;
    float positionSeconds_ = 0.0f;
    float livestreamOffset_ = 0.0f;
    LivestreamSeekableRange livestreamSeekableRange_;
    float duration_ = -1.0f;
    double bitrate_ = 0.0;
    std::optional<std::string> sessionData_;
    std::optional<std::vector<ZelMediaAudioTrack>> audioTracks_;
};

} // namespace zel
