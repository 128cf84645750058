#pragma once

#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/av/PlaybackWatchdog.hpp"

#include <memory>

namespace zel::platform::av {

/// Real playback on GStreamer (playbin3): HLS over http and https. Sinks render nothing: the
/// audio goes to a clock-synchronised fake sink and the latest video frame is kept for the
/// picture view. In the `zel_platform_av_gst` library; a host installs it with
/// `MediaBackend::setShared(GstMediaBackend::create())`.
class GstMediaBackend : public MediaBackend {
public:
    struct Options {
        /// Sinks follow the pipeline clock (real time); off plays as fast as data comes.
        bool sync = true;
        /// Seconds without progress of the position, while a player should be playing,
        /// after which its item fails as no longer playable (see PlaybackWatchdog).
        double stallTimeout = PlaybackWatchdog::kDefaultTimeoutSeconds;
    };

    static std::shared_ptr<GstMediaBackend> create();
    static std::shared_ptr<GstMediaBackend> create(Options options);

    std::shared_ptr<MediaPlayer> makePlayer() override;
    std::shared_ptr<UrlAsset> makeUrlAsset(const std::string& url) override;

    /// Pipelines stop and are freed on threads of their own, so that a pipeline that hangs
    /// while stopping never blocks the main loop. Waits until every pipeline stopped and was
    /// freed, at most `seconds`; false means one is still stopping or was never released.
    static bool waitForTeardowns(double seconds);
    static int pendingTeardownCount();

private:
    explicit GstMediaBackend(Options options) : options_(options) {}
    Options options_;
};

} // namespace zel::platform::av
