#pragma once

#include "zel/platform/av/MpegTsId3Reader.hpp"

#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/av/MetadataItem.hpp"
#include "zel/platform/av/VideoFrame.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace zel::platform::av {

/// One stream of a playing presentation, as the pipeline's stream collection lists it.
struct GstStreamInfo {
    std::string id;
    bool isAudio = false;
    bool isVideo = false;
    std::optional<std::string> languageCode;
};

/// What the pipeline reports; every call arrives on the main loop.
struct GstPipelineEvents {
    std::function<void()> prerolled;                // a state change or a seek completed
    std::function<void(bool playing)> stateChanged; // the pipeline reached PLAYING or left it
    std::function<void()> endOfStream;
    std::function<void(MediaError)> failed;
    std::function<void(int percent)> buffering;
    std::function<void()> durationChanged;
    std::function<void(std::vector<GstStreamInfo>)> streamCollection;
    std::function<void(std::vector<std::string>)> streamsSelected;
    /// One ID3 tag of the stream; each item's `time` is seconds after the first timestamp the
    /// demuxer saw since it started or was flushed.
    std::function<void(std::vector<MetadataItem>)> metadata;
};

/// A playbin3 for one URI with display-free sinks. Bus messages are collected on the
/// streaming threads and handed to the main loop in batches, floods coalesced.
class GstPipeline {
public:
    struct Sync {
        bool sinksSync = true;
    };

    /// `uri` is handed to the pipeline as its one URI property, nothing else.
    GstPipeline(const std::string& uri, Sync sync, GstPipelineEvents events);
    ~GstPipeline();
    GstPipeline(const GstPipeline&) = delete;
    GstPipeline& operator=(const GstPipeline&) = delete;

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

    /// Stops and frees the pipeline on a thread of its own; after a failure it first lets
    /// the demuxer's threads settle. The caller does not wait.
    void tearDownAsync(bool afterFailure);

    /// Waits until every asynchronous teardown ended, at most `seconds`; returns whether they did.
    static bool waitForTeardowns(double seconds);
    static int pendingTeardowns();

    struct Shared;
    /// On the main loop: hands tags read beside the demuxer to `metadata`.
    void deliverMetadata(const std::vector<MpegTsId3Reader::Tag>& tags);

private:
    void drain();
    std::shared_ptr<Shared> shared_;
    GstElement* pipeline_ = nullptr;
    GstElement* videoSink_ = nullptr;
    GstPipelineEvents events_;
    std::map<std::string, double> bitrates_;
    bool seekAwaitingFlush_ = false;
};

/// Initialises GStreamer once per process.
void ensureGstInitialized();

} // namespace zel::platform::av
