#pragma once

#include "GstRef.hpp"
#include "PipelineEvents.hpp"

#include "zel/platform/av/MpegTsId3Reader.hpp"
#include "zel/platform/av/VideoFrame.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;

namespace zel::platform::av {

class BusMessageHandler;
class GstBusRelay;
class VideoFrameReader;

/// A playbin3 for one URI with display-free sinks: audio to a fake sink, video to a
/// VideoFrameReader. Its bus messages reach the main loop in batches through a GstBusRelay and
/// become events in a BusMessageHandler; ID3 tags are read beside any transport-stream
/// demuxer by an Id3Probe. It stops through a PipelineTeardown.
class PlaybinPipeline {
public:
    struct Sync {
        bool sinksSync = true;
    };

    /// `uri` is handed to the pipeline as its one URI property, nothing else.
    PlaybinPipeline(const std::string& uri, Sync sync, PipelineEvents events);
    ~PlaybinPipeline();
    PlaybinPipeline(const PlaybinPipeline&) = delete;
    PlaybinPipeline& operator=(const PlaybinPipeline&) = delete;

    void setPlaying(bool playing);
    bool seek(double seconds);
    std::optional<double> position() const;
    std::optional<double> duration() const;
    /// Start and end of the seekable range, when the pipeline can seek.
    std::optional<std::pair<double, double>> seekableRange() const;
    std::optional<std::pair<double, double>> bufferedRange() const;
    void setVolume(double volume, bool muted);
    void selectStreams(const std::vector<std::string>& ids);
    /// Download throughput of the adaptive demuxer, bits per second.
    std::optional<double> downloadBitrate() const;
    /// Bitrate of the media played, from the stream's tags.
    std::optional<double> mediaBitrate() const;
    std::optional<VideoFrame> latestVideoFrame() const;

    /// Pipelines alive in the process, counting those still stopping on a thread of their own;
    /// for soaks and leak checks.
    static long liveCount();
    /// Duration and seeking queries made by every pipeline of the process; tests use it to see
    /// that what is known of an on-demand item is not asked again.
    static long durationAndSeekingQueries();

    /// Stops and frees the pipeline on a thread of its own; after a failure it first lets
    /// the demuxer's threads settle. The caller does not wait.
    void tearDownAsync(bool afterFailure);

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
};

} // namespace zel::platform::av
