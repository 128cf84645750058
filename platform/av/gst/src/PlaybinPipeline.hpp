#pragma once

#include "GstRef.hpp"
#include "PipelineEvents.hpp"

#include "zel/platform/av/MpegTsId3Reader.hpp"
#include "zel/platform/av/VideoFrame.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;

namespace zel::platform::av {

class BusMessageHandler;
class GstBusRelay;
class PipelineThread;
class VideoFrameReader;

/// A playbin3 for one URI with display-free sinks: audio to a fake sink, video to a
/// VideoFrameReader. Its bus messages reach the main loop in batches through a GstBusRelay and
/// become events in a BusMessageHandler; ID3 tags are read beside any transport-stream
/// demuxer by an Id3Probe. It stops through a PipelineTeardown.
///
/// Everything that can wait on a download (state changes, seeks, queries that reach the
/// adaptive demuxer, stream selection) runs on its PipelineThread, in the order asked; what
/// comes of it returns through the bus relay as events. The main loop itself only reads the
/// sinks (position, the newest frame).
class PlaybinPipeline {
public:
    struct Sync {
        bool sinksSync = true;
    };

    /// `uri` is asked on the pipeline thread (making it may take a while: a local proxy to
    /// start) and handed to the pipeline as its one URI property, nothing else.
    PlaybinPipeline(std::function<std::string()> uri, Sync sync, PipelineEvents events);
    ~PlaybinPipeline();
    PlaybinPipeline(const PlaybinPipeline&) = delete;
    PlaybinPipeline& operator=(const PlaybinPipeline&) = delete;

    /// Asks for PLAYING or PAUSED; a repeat of the state last asked for is dropped.
    void setPlaying(bool playing);
    /// Sends one flushing seek; `seekLanded` or `seekRefused` tells how it went. The caller
    /// sends the next only after that: two flushing seeks at once wedge hlsdemux2.
    void seek(double seconds);
    /// Reads the pipeline's status on the pipeline thread, the duration and seekable range
    /// only when `withDuration`; answered by the `status` event. While one request is under
    /// way, more are dropped.
    void requestStatus(bool withDuration);
    /// Asked of the sinks, on the calling thread.
    std::optional<double> position() const;
    void setVolume(double volume, bool muted);
    void selectStreams(const std::vector<std::string>& ids);
    /// Bitrate of the media played, from the stream's tags.
    std::optional<double> mediaBitrate() const;
    std::optional<VideoFrame> latestVideoFrame() const;
    std::uint64_t videoFrameCount() const;

    /// Initialises GStreamer and loads the plugins a stream needs, which takes a while the
    /// first time: done when the backend is made rather than at the first item, on the loop.
    static void preparePlugins();

    /// Pipelines alive in the process, counting those still stopping on a thread of their own;
    /// for soaks and leak checks.
    static long liveCount();
    /// Duration and seeking queries made by every pipeline of the process; tests use it to see
    /// that what is known of an on-demand item is not asked again.
    static long durationAndSeekingQueries();
    /// Flushing seeks sent to pipelines of the process, and how many were under way at once at
    /// most; tests use it to see that requests coalesce.
    static long seeksSent();
    static long mostSeeksAtOnce();

    /// Stops and frees the pipeline on a thread of its own; after a failure it first lets
    /// the demuxer's threads settle. The caller does not wait.
    void tearDownAsync(bool afterFailure, std::function<void()> beforeStop = {},
                       std::function<void()> afterStop = {});

    struct Shared;

private:
    static void elementAdded(GstElement* element, const std::shared_ptr<Shared>& shared);
    /// On the main loop: hands tags read beside the demuxer to `metadata`.
    void deliverMetadata(const std::vector<MpegTsId3Reader::Tag>& tags);

    std::shared_ptr<Shared> shared_;
    GstRef<GstElement> pipeline_;
    // Kept to ask the position of: the pipeline holds a reference of its own.
    GstRef<GstElement> audioSink_;
    PipelineEvents events_;
    std::unique_ptr<VideoFrameReader> video_;
    std::unique_ptr<BusMessageHandler> messages_;
    std::unique_ptr<GstBusRelay> bus_;
    std::unique_ptr<PipelineThread> thread_;
    std::optional<bool> playingAsked_;
};

} // namespace zel::platform::av
