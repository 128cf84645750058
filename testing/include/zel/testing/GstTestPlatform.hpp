#pragma once

#include "zel/ZelPlatformServices.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/testing/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace zel::test {

/// The real platform of a GStreamer test: a GLib main loop, the GStreamer media backend and
/// the other services' defaults, installed the way a host installs them, and a loopback server
/// serving a media folder. Header-only, so that only the test binaries that play media link
/// GStreamer. Tests that do not listen play without audio output (`silent()`), so that they
/// neither need nor disturb a sound server.
class GstTestPlatform {
public:
    /// `mainLoop`: the loop to install (a window test's is on the context its toolkit uses);
    /// a new one on a context of its own when null.
    explicit GstTestPlatform(const std::filesystem::path& media,
                             platform::av::GstMediaBackend::Options options = silent(),
                             std::shared_ptr<platform::GLibRunLoop> mainLoop = nullptr)
        : loop(mainLoop ? std::move(mainLoop) : platform::GLibRunLoop::create()) {
        backend = platform::av::GstMediaBackend::create(options);
        ZelPlatformServices services;
        services.mainLoop = loop;
        services.mediaBackend = backend;
        // The audio session becomes the backend's: its own with the system's output, a plain
        // one without.
        ZelPlatformServices::install(std::move(services));
        server = std::make_unique<LoopbackServer>();
        server->serveFolder(media);
    }

    /// The backend's default options, with no audio output.
    static platform::av::GstMediaBackend::Options silent() {
        platform::av::GstMediaBackend::Options options;
        options.audioOutput = platform::av::GstMediaBackend::AudioOutput::none;
        return options;
    }

    ~GstTestPlatform() {
        stop();
        server.reset();
        platform::NotificationCenter::defaultCenter().reset();
        platform::av::AudioSession::setShared(nullptr);
        ZelPlatformServices::uninstall();
    }

    GstTestPlatform(const GstTestPlatform&) = delete;
    GstTestPlatform& operator=(const GstTestPlatform&) = delete;

    /// Once the test has let go of everything that plays: every pipeline must stop and be
    /// freed, or its threads and connections would outlive the test. A pipeline that hangs
    /// never stops; one that stops slowly on a busy two-core machine under the sanitizers
    /// takes seconds, which is no fault of the test's.
    void stop() {
        if (stopped_)
            return;
        stopped_ = true;
        platform::av::MediaBackend::setShared(nullptr);
        backend.reset();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(platform::av::GstMediaBackend::waitForTeardowns(kTeardownFreezeSeconds))
            << "a pipeline did not stop";
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (took > 1.0)
            std::printf("the pipelines took %.1f s to stop\n", took);
    }

    static constexpr double kTeardownFreezeSeconds = 20.0;

    /// Runs the real loop until `done` holds or `seconds` pass.
    bool waitUntil(const std::function<bool()>& done, double seconds) {
        return loop->runUntil(done, seconds);
    }

    std::shared_ptr<platform::GLibRunLoop> loop;
    std::unique_ptr<LoopbackServer> server;
    std::shared_ptr<platform::av::GstMediaBackend> backend;

private:
    bool stopped_ = false;
};

} // namespace zel::test
