#include "VideoFrameReader.hpp"

#include "GstRefTraits.hpp"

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

} // namespace

VideoFrameReader::VideoFrameReader(bool sinksSync)
    : sink_(GstRef<GstElement>::sink(gst_element_factory_make("appsink", "zel-video-sink"))) {
    if (!sink_)
        return;
    // Any raw format in system memory: frames are turned into RGBA only when the view asks for
    // one, so no conversion sits in the playback path. Keeps only the newest frame; nobody
    // pulls, the view reads the last sample, and the end of the stream must not wait for a
    // reader.
    auto caps = GstRef<GstCaps>::adopt(gst_caps_from_string("video/x-raw"));
    g_object_set(sink_.get(), "caps", caps.get(), "sync", sinksSync ? TRUE : FALSE, "max-buffers",
                 1u, "drop", TRUE, "enable-last-sample", TRUE, "wait-on-eos", FALSE, nullptr);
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
