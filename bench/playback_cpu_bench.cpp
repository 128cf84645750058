// CPU time per second of steady playback of the demo's stream (AES-128, keys from the key
// service, served from 127.0.0.1): the whole component on the real platform (builder-made
// inline player with its session, layers, control binding and default control layer, and an
// observer the session relays every position to) against a bare playbin3 with the same sinks
// our backend gives it, on the same segments with the key over plain http.
//
// Each side plays from its first position past zero, settles for a second, then is measured
// over a window: the CPU time of the whole process (every thread: pipeline, libcurl worker,
// the loopback server's threads, which serve both sides alike) per second of wall time, and on
// our side the main thread's own, which is the component's main-loop work (the bare side's
// main thread only sleeps). Neither side turns frames into RGBA while playing: a view does that
// only when it draws, and a headless host draws nothing. The sides take turns and the medians
// are compared.
//
// Prints "playback CPU / floor (medians): N.NNx" (goal: within 1.10x) and "main loop: N.NN %
// of one core" (goal: under 0.5 %).
// Options: --pairs N (default 5), --window SECONDS (default 8; the stream is 12 s long).
// PLAYBACK_CPU_TRACE=1 prints each window's start and end on CLOCK_MONOTONIC to stderr, so that
// a profile taken with `perf record -k CLOCK_MONOTONIC` can be cut to the measured windows.
#include "BarePlaybin.hpp"
#include "BenchHost.hpp"
#include "Median.hpp"
#include "ProtectedStreamServer.hpp"
#include "RealPlatform.hpp"

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/ZelPlayerSetup.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"

#include <curl/curl.h>
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using zel::bench::median;

using namespace zel;
using Clock = std::chrono::steady_clock;

constexpr double settleSeconds = 1.0;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Sample {
    double cpuPerSecond = 0;      // whole process, CPU seconds per wall second
    double mainLoopPerSecond = 0; // main thread only
    int positionUpdates = 0;
};

/// Measures CPU over `window` seconds of wall time while `wait` lets the side run.
template <typename Wait> Sample measure(double window, Wait wait) {
    static const bool trace = std::getenv("PLAYBACK_CPU_TRACE") != nullptr;
    const double monotonic0 = cpuSeconds(CLOCK_MONOTONIC);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    wait(window);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (trace)
        std::fprintf(stderr, "window %.6f %.6f\n", monotonic0, cpuSeconds(CLOCK_MONOTONIC));
    return {(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / wall,
            (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) / wall, 0};
}

/// What a host's position display does: takes every position the session relays.
struct PositionRelay : ZelPlayerObserver,
                       ZelMediaSessionObserver,
                       std::enable_shared_from_this<PositionRelay> {
    double position = 0;
    int updates = 0;
    void
    zelPlayerInitializesMediaSession(ZelPlayer&,
                                     const std::shared_ptr<ZelMediaSession>& session) override {
        session->add(shared_from_this());
    }
    void positionChanged(ZelMediaSession& session) override {
        position = session.streamData()->positionSeconds();
        ++updates;
    }
};

Sample ourPlayback(const std::string& configUrl, double window) {
    auto loop = std::static_pointer_cast<platform::GLibRunLoop>(platform::RunLoop::main());
    bench::HostWindow host;

    auto relay = std::make_shared<PositionRelay>();
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        ZelPlayerConfigConvertible::fromString(configUrl),
        ZelPlayer::ModeSettings::Inline(true, host.container, host.window),
        ZelPlayerRotation::create());
    player->setConfigDelegate(std::make_shared<bench::KeyAuthorization>(
        bench::ProtectedStreamServer::viewerAuthorization));
    player->add(relay);
    player->start();
    Sample sample;
    if (!loop->runUntil([&] { return relay->position > 0; }, 20.0)) {
        std::fprintf(stderr, "our side never played\n");
    } else {
        // Run, not runUntil: its 20 ms tick would be main-loop work that is not ours.
        const auto runFor = [&](double seconds) {
            loop->postAfter(seconds, [loop] { loop->quit(); });
            loop->run();
        };
        runFor(settleSeconds);
        const int updatesBefore = relay->updates;
        sample = measure(window, runFor);
        sample.positionUpdates = relay->updates - updatesBefore;
    }
    bool released = false;
    player->release([&released] { released = true; });
    player.reset();
    loop->runUntil([&] { return released; }, 10.0);
    platform::av::GstMediaBackend::waitForTeardowns(5.0);
    host.close();
    platform::ui::Application::shared().reset();
    return sample;
}

Sample barePlayback(const std::string& url, double window) {
    GstElement* playbin = bench::startBarePlaybin(url);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    gint64 position = 0;
    while (Clock::now() < deadline &&
           !(gst_element_query_position(playbin, GST_FORMAT_TIME, &position) && position > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Sample sample;
    if (position <= 0) {
        std::fprintf(stderr, "the bare side never played\n");
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(settleSeconds));
        sample = measure(window, [](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        });
    }
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return sample;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = 5;
    double window = 8.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--pairs"))
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--window"))
            window = std::clamp(std::atof(argv[i + 1]), 1.0, 9.0);
    }
    auto loop = bench::startRealPlatform(std::make_shared<platform::MemoryLogSink>());
    int code = 0;
    {
        bench::ProtectedStreamServer server;
        // The first pipeline of a process loads the plugins: once each, untimed.
        ourPlayback(server.configUrl(), 1.0);
        barePlayback(server.floorStreamUrl(), 1.0);
        std::vector<double> ours, bare, mainLoop;
        for (int pair = 0; pair < pairs; ++pair) {
            const auto our = ourPlayback(server.configUrl(), window);
            const auto floor = barePlayback(server.floorStreamUrl(), window);
            std::printf("pair %d: ours %.1f ms/s (main loop %.2f ms/s, %d positions), "
                        "floor %.1f ms/s\n",
                        pair + 1, our.cpuPerSecond * 1e3, our.mainLoopPerSecond * 1e3,
                        our.positionUpdates, floor.cpuPerSecond * 1e3);
            std::fflush(stdout);
            if (our.cpuPerSecond <= 0 || floor.cpuPerSecond <= 0) {
                code = 1;
                continue;
            }
            ours.push_back(our.cpuPerSecond);
            bare.push_back(floor.cpuPerSecond);
            mainLoop.push_back(our.mainLoopPerSecond);
        }
        if (!ours.empty()) {
            std::printf("ours %.1f ms/s, floor %.1f ms/s (medians over %zu pairs, %.0f s each)\n",
                        median(ours) * 1e3, median(bare) * 1e3, ours.size(), window);
            std::printf("playback CPU / floor (medians): %.2fx\n", median(ours) / median(bare));
            std::printf("main loop: %.2f %% of one core\n", median(mainLoop) * 100);
        }
    }
    platform::av::GstMediaBackend::waitForTeardowns(5.0);
    platform::ui::Application::shared().reset();
    ZelPlatformServices::uninstall();
    curl_global_cleanup();
    return code;
}
