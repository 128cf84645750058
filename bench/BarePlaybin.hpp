#pragma once

// The floor the benchmarks compare with: a bare playbin3 with the sinks our backend gives it
// (a one-buffer RGBA-capable appsink for video, a fakesink for audio), both synced to the clock.

#include <gst/gst.h>

#include <string>

namespace zel::bench {

/// Started towards PLAYING; the caller sets it to NULL and unrefs it. `videoSink`, when given,
/// is the appsink (owned by the playbin).
inline GstElement* startBarePlaybin(const std::string& url, GstElement** videoSink = nullptr) {
    GstElement* playbin = gst_element_factory_make("playbin3", nullptr);
    GstElement* video = gst_element_factory_make("appsink", nullptr);
    GstElement* audio = gst_element_factory_make("fakesink", nullptr);
    GstCaps* raw = gst_caps_from_string("video/x-raw");
    g_object_set(video, "caps", raw, "sync", TRUE, "max-buffers", 1u, "drop", TRUE,
                 "enable-last-sample", TRUE, "wait-on-eos", FALSE, nullptr);
    gst_caps_unref(raw);
    g_object_set(audio, "sync", TRUE, nullptr);
    g_object_set(playbin, "uri", url.c_str(), "video-sink", video, "audio-sink", audio, nullptr);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    if (videoSink)
        *videoSink = video;
    return playbin;
}

} // namespace zel::bench
