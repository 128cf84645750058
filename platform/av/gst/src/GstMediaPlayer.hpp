#pragma once

#include "GstWorkarounds.hpp"
#include "PlaybinPipeline.hpp"

#include "zel/platform/av/MediaPlayer.hpp"

#include <memory>

namespace zel::platform::av {

struct PipelineStatus;
struct PipelineStreamInfo;

/// The media player on GStreamer: one pipeline per current item.
class GstMediaPlayer final : public MediaPlayer {
public:
    static std::shared_ptr<GstMediaPlayer>
    create(bool sinksSync, double stallTimeout,
           PlaybinPipeline::Audio audio = PlaybinPipeline::Audio::fakeSink,
           GstWorkarounds workarounds = {});
    ~GstMediaPlayer() override;

    double currentTime() const override;
    std::optional<VideoFrame> currentVideoFrame() const override;
    std::uint64_t videoFrameCount() const override;

protected:
    void itemDidChange(const std::shared_ptr<PlayerItem>& previous) override;
    void rateDidChange() override;
    void startSeek(double seconds, double toleranceBefore, double toleranceAfter) override;
    void volumeDidChange() override;

private:
    GstMediaPlayer(bool sinksSync, double stallTimeout, PlaybinPipeline::Audio audio,
                   GstWorkarounds workarounds);
    void onPrerolled();
    void onStatus(const PipelineStatus& status);
    void becomeReady();
    void issueSeek(double target);
    void sendQueuedSeek();
    void onSeekLanded();
    void onSeekRefused();
    void onStateChanged(bool playing);
    void onEndOfStream();
    /// A failure of what the demuxer reads ahead of the playhead waits until the playhead
    /// reaches it; any other ends the item at once.
    void onFailed(MediaError error);
    void fail(MediaError error);
    /// What the proxy knows failed, else `error`.
    MediaError causeOr(MediaError error) const;
    /// Ends the item with a failure that waits for the playhead, once the playhead reached it
    /// or cannot reach it any more (`now`); true when it did.
    bool failOnHeldFailure(bool now);
    void onStalled(double seconds);
    void onBuffering(int percent);
    void onStreamCollection(const std::vector<PipelineStreamInfo>& streams);
    void onStreamsSelected(const std::vector<std::string>& ids);
    void onMetadata(std::vector<MetadataItem> items);
    void publishDueMetadata();
    void onDurationChanged();
    void refresh();
    void updateTimeControl();
    void tearDown(bool afterFailure);

    struct State;
    std::unique_ptr<State> state_;
    const GstWorkarounds workarounds_;
};

} // namespace zel::platform::av
