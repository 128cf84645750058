#include "VideoFrameReader.hpp"

#include "GstRefTraits.hpp"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace zel::platform::av {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

// 0xAARRGGBB words in memory order: what Cairo's and GDK's native formats read as they are.
// The sink's caps admit this format alone.
constexpr GstVideoFormat kFrameFormat =
    std::endian::native == std::endian::little ? GST_VIDEO_FORMAT_BGRA : GST_VIDEO_FORMAT_ARGB;

/// A sample's buffer mapped for reading for as long as a frame points into it.
struct MappedSample {
    GstRef<GstSample> sample;
    GstMapInfo map{};
    bool mapped = false;
    ~MappedSample() {
        if (mapped)
            gst_buffer_unmap(gst_sample_get_buffer(sample.get()), &map);
    }
};

GstFlowReturn countFrame(GstAppSink*, gpointer counter) {
    static_cast<std::shared_ptr<std::atomic<std::uint64_t>>*>(counter)->get()->fetch_add(1);
    return GST_FLOW_OK;
}

} // namespace

VideoFrameReader::VideoFrameReader(bool sinksSync)
    : sink_(GstRef<GstElement>::sink(gst_element_factory_make("appsink", "zel-video-sink"))) {
    if (!sink_)
        return;
    // 0xAARRGGBB words in system memory: GStreamer's converter (which playbin puts before the
    // sink) turns the decoder's frames into the rows Cairo and an on-screen texture take as they
    // are, so showing a frame converts nothing more. Keeps only the newest frame; nobody
    // pulls, the view reads the last sample, and the end of the stream must not wait for a
    // reader.
    auto caps = GstRef<GstCaps>::adopt(gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, gst_video_format_to_string(kFrameFormat), nullptr));
    g_object_set(sink_.get(), "caps", caps.get(), "sync", sinksSync ? TRUE : FALSE, "max-buffers",
                 1u, "drop", TRUE, "enable-last-sample", TRUE, "wait-on-eos", FALSE, nullptr);
    // Each frame the sink takes (after waiting for its moment on the clock) is counted, so a
    // presenter knows a newer one is there without fetching it. The sink may outlive this
    // reader on the teardown thread: it holds the counter itself.
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = countFrame;
    callbacks.new_preroll = countFrame;
    gst_app_sink_set_callbacks(
        GST_APP_SINK(sink_.get()), &callbacks,
        new std::shared_ptr<std::atomic<std::uint64_t>>(frames_), [](gpointer counter) {
            delete static_cast<std::shared_ptr<std::atomic<std::uint64_t>>*>(counter);
        });
}

VideoFrameReader::~VideoFrameReader() = default;

std::optional<VideoFrame> VideoFrameReader::latestFrame() const {
    if (!sink_)
        return std::nullopt;
    auto mapped = std::make_shared<MappedSample>();
    g_object_get(sink_.get(), "last-sample", mapped->sample.out(), nullptr);
    if (!mapped->sample)
        return std::nullopt;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(mapped->sample.get());
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(mapped->sample.get())) ||
        GST_VIDEO_INFO_FORMAT(&info) != kFrameFormat)
        return std::nullopt;
    mapped->mapped = gst_buffer_map(buffer, &mapped->map, GST_MAP_READ);
    int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    int height = GST_VIDEO_INFO_HEIGHT(&info);
    std::size_t offset = GST_VIDEO_INFO_PLANE_OFFSET(&info, 0);
    if (!mapped->mapped || stride <= 0 ||
        mapped->map.size < offset + std::size_t(stride) * std::size_t(height))
        return std::nullopt;
    const std::uint8_t* first = mapped->map.data + offset;
    return VideoFrame{
        GST_VIDEO_INFO_WIDTH(&info), height, stride,
        GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) / kNanosecondsPerSecond : 0.0,
        std::shared_ptr<const std::uint8_t>(mapped, first)};
}

} // namespace zel::platform::av
