#pragma once

// The real platform under a benchmark that drives the whole player: GStreamer, libcurl, the
// GLib main loop, the GStreamer media backend and the library's setup, in that order.

#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerSetup.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"

#include <curl/curl.h>
#include <gst/gst.h>

#include <memory>
#include <utility>

namespace zel::bench {

/// `log` becomes the shared log sink. The caller undoes it at the end
/// (`ZelPlatformServices::uninstall`, curl_global_cleanup).
inline std::shared_ptr<platform::GLibRunLoop>
startRealPlatform(std::shared_ptr<platform::LogSink> log) {
    gst_init(nullptr, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto loop = platform::GLibRunLoop::create();
    platform::LogSink::setShared(std::move(log));
    ZelPlatformServices services;
    services.mainLoop = loop;
    // Measured against pipelines that play into fake sinks: nothing is heard here either.
    platform::av::GstMediaBackend::Options options;
    options.audioOutput = platform::av::GstMediaBackend::AudioOutput::none;
    services.mediaBackend = platform::av::GstMediaBackend::create(options);
    ZelPlatformServices::install(std::move(services));
    ZelPlayer::setup(ZelPlayerSetup(), {});
    return loop;
}

} // namespace zel::bench
