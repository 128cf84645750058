#include "VideoFrameReader.hpp"

#include "GstRefTraits.hpp"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstdint>
#include <vector>

namespace zel::platform::av {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

/// The sample itself when it is RGBA already, else a converted copy; null when conversion
/// fails.
GstRef<GstSample> inRgba(GstRef<GstSample> sample) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) ||
        GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_RGBA)
        return sample;
    auto rgba = GstRef<GstCaps>::adopt(
        gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr));
    return GstRef<GstSample>::adopt(
        gst_video_convert_sample(sample.get(), rgba.get(), GST_SECOND, nullptr));
}

GstFlowReturn countFrame(GstAppSink*, gpointer counter) {
    static_cast<std::shared_ptr<std::atomic<std::uint64_t>>*>(counter)->get()->fetch_add(1);
    return GST_FLOW_OK;
}

} // namespace

VideoFrameReader::VideoFrameReader(bool sinksSync)
    : sink_(GstRef<GstElement>::sink(gst_element_factory_make("appsink", "zel-video-sink"))) {
    if (!sink_)
        return;
    // RGBA in system memory: GStreamer's converter (which playbin puts before the sink) turns
    // the decoder's frames into the rows an on-screen texture takes as they are, so showing a
    // frame copies it at most once and converts nothing. Keeps only the newest frame; nobody
    // pulls, the view reads the last sample, and the end of the stream must not wait for a
    // reader.
    auto caps = GstRef<GstCaps>::adopt(gst_caps_from_string("video/x-raw,format=RGBA"));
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
    GstRef<GstSample> last;
    g_object_get(sink_.get(), "last-sample", last.out(), nullptr);
    if (!last)
        return std::nullopt;
    auto sample = inRgba(std::move(last));
    if (!sample)
        return std::nullopt;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())) ||
        !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return std::nullopt;
    VideoFrame frame{
        GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
        GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
        GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) / kNanosecondsPerSecond : 0.0,
        std::vector<std::uint8_t>(map.data, map.data + map.size)};
    gst_buffer_unmap(buffer, &map);
    return frame;
}

} // namespace zel::platform::av
