#pragma once

#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/av/MetadataItem.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::av {

/// One stream of a playing presentation, as the pipeline's stream collection lists it.
struct PipelineStreamInfo {
    std::string id;
    bool isAudio = false;
    bool isVideo = false;
    std::optional<std::string> languageCode;
};

/// What the pipeline reports; every call arrives on the main loop. Any of them may end the
/// pipeline that reports it.
struct PipelineEvents {
    std::function<void()> prerolled;                // a state change or a seek completed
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
