#pragma once

#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/av/MetadataItem.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::platform::av {

/// One stream of a playing presentation, as the pipeline's stream collection lists it.
struct PipelineStreamInfo {
    std::string id;
    bool isAudio = false;
    bool isVideo = false;
    std::optional<std::string> languageCode;
};

/// What the pipeline thread read of the pipeline for the main loop: what it was asked for and
/// the pipeline knew.
struct PipelineStatus {
    /// Asked only when `PlaybinPipeline::requestStatus` says so.
    bool askedDuration = false;
    std::optional<double> duration;
    /// Start and end of the seekable range; asked with the duration.
    std::optional<std::pair<double, double>> seekable;
    std::optional<std::pair<double, double>> buffered;
    /// Download throughput of the adaptive demuxer, bits per second.
    std::optional<double> downloadBitrate;
};

/// What the pipeline reports; every call arrives on the main loop. Any of them may end the
/// pipeline that reports it.
struct PipelineEvents {
    std::function<void()> prerolled;                // a state change completed (not a seek's)
    std::function<void()> seekLanded;               // the seek under way prerolled at its target
    std::function<void()> seekRefused;              // the pipeline refused the seek under way
    std::function<void(PipelineStatus)> status;     // answers PlaybinPipeline::requestStatus
    std::function<void(bool playing)> stateChanged; // the pipeline reached PLAYING or left it
    std::function<void()> endOfStream;
    std::function<void(MediaError)> failed;
    std::function<void(int percent)> buffering;
    std::function<void()> durationChanged;
    std::function<void(std::vector<PipelineStreamInfo>)> streamCollection;
    std::function<void(std::vector<std::string>)> streamsSelected;
    /// One ID3 tag of the stream; each item's `time` is seconds after the first timestamp the
    /// demuxer saw since it started or was flushed.
    std::function<void(std::vector<MetadataItem>)> metadata;
};

} // namespace zel::platform::av
