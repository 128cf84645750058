/*
 * Grabs one frame of an X display through a GStreamer pipeline and copies it into a packed RGB
 * image that can be read by pixel, searched for a color or written as a PNG. captureScreen sets
 * width, height and rgb together, and the other methods rely on rgb holding three bytes per pixel,
 * row after row without padding. A failed capture comes back as an empty optional, a failed PNG
 * write as false.
 */
#include "zel/testing/display/XvfbDisplay.hpp"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

namespace zel::test {

ScreenImage::Pixel ScreenImage::at(int x, int y) const {
    // Points outside the image give a value-initialized Pixel, so callers may probe past the
    // edges.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

std::optional<ScreenImage::Box> ScreenImage::find(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                  int tolerance) const {
    // The bounds start inverted, so the first match replaces all four. The maxima are inclusive,
    // hence the + 1 below: matches in columns 4 to 6 give a width of 3.
    int x0 = width, y0 = height, x1 = -1, y1 = -1, count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto p = at(x, y);
            // The tolerance applies to each channel separately and is inclusive.
            if (std::abs(p.r - r) > tolerance || std::abs(p.g - g) > tolerance ||
                std::abs(p.b - b) > tolerance)
                continue;
            ++count;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (count == 0)
        return std::nullopt;
    return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1, count};
}

bool ScreenImage::writePng(const std::string& path) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < width; ++x) {
            auto p = at(x, y);
            // Cairo's RGB24 keeps a pixel in a native-endian 32-bit word with the top byte unused:
            // 0x12, 0x34, 0x56 becomes 0x00123456.
            row[x] = (std::uint32_t(p.r) << 16) | (std::uint32_t(p.g) << 8) | p.b;
        }
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

std::optional<ScreenImage> captureScreen(const std::string& display) {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // use-damage=false: one whole picture of the screen as it is now.
    std::string description = "ximagesrc display-name=" + display +
                              " use-damage=false num-buffers=1 ! videoconvert ! "
                              "video/x-raw,format=RGB ! appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        // A parse error can still come with a partly built pipeline, so both are released.
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return std::nullopt;
    }
    // This lookup returns its own reference, which is dropped separately from the pipeline's.
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    std::optional<ScreenImage> image;
    if (sink && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        // Waits at most ten seconds. A timeout or an early end of stream gives null, and image
        // stays empty.
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
        GstVideoInfo info;
        if (sample && gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                ScreenImage out;
                out.width = GST_VIDEO_INFO_WIDTH(&info);
                out.height = GST_VIDEO_INFO_HEIGHT(&info);
                // GStreamer may pad rows, so each is copied by stride: a 5-pixel row has 15 bytes
                // of color but usually takes 16.
                int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
                out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
                for (int y = 0; y < out.height; ++y)
                    std::copy_n(map.data + std::size_t(y) * std::size_t(stride),
                                std::size_t(out.width) * 3,
                                out.rgb.begin() + std::ptrdiff_t(y) * out.width * 3);
                gst_buffer_unmap(buffer, &map);
                image = std::move(out);
            }
        }
        if (sample)
            gst_sample_unref(sample);
    }
    // Elements must be back in the NULL state before their last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (sink)
        gst_object_unref(sink);
    gst_object_unref(pipeline);
    return image;
}

} // namespace zel::test
