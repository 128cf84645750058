#pragma once

#include "GstRef.hpp"

#include "zel/platform/av/VideoFrame.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;

namespace zel::platform::av {

/// The picture end of a pipeline: an appsink that keeps the newest decoded frame, in the layout
/// `VideoFrame` describes.
class VideoFrameReader {
public:
    /// `sinksSync`: the sink follows the pipeline clock.
    explicit VideoFrameReader(bool sinksSync);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    /// The sink to give the pipeline; null when appsink is missing.
    GstElement* sink() const { return sink_.get(); }

    /// The newest frame, sharing the sink's buffer (no copy).
    std::optional<VideoFrame> latestFrame() const;
    /// The frames the sink has taken so far (the preroll's included).
    std::uint64_t frameCount() const { return frames_->load(); }

    /// Hands over the reference to the sink, for the teardown to drop once the pipeline
    /// stopped; no frame is read after.
    GstRef<GstElement> releaseSink() { return std::move(sink_); }

private:
    GstRef<GstElement> sink_;
    std::shared_ptr<std::atomic<std::uint64_t>> frames_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace zel::platform::av
