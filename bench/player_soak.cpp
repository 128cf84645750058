// A soak on the real platform (GLib loop, libcurl, GStreamer, headless views): cycles of a
// builder-made inline player on the demo's stream (AES-128, keys from the key service, served
// from 127.0.0.1), each created, started, played for two seconds of media and released, as a
// host that opens one video after another does. One host window and container serve every
// cycle.
//
// Prints the process's resident memory, open file descriptors and threads after the first
// cycle, at cycle 50 and after the last (goal: no growth beyond noise between 50 and the end),
// then the live players, media sessions, pipelines and HTTP exchanges and the container's
// subviews once everything released has been let go (goal: all zero).
// Options: --cycles N (default 500), --seconds S of media per cycle (default 2).
#include "BenchHost.hpp"
#include "ProtectedStreamServer.hpp"
#include "RealPlatform.hpp"

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/ZelPlayerSetup.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/core/LiveCounts.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/player/ZelPlayerRegistry.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"

#include "LiveExchanges.hpp"
#include "PlaybinPipeline.hpp"

#include <curl/curl.h>
#include <gst/gst.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zel;

struct PositionWatch : ZelPlayerObserver,
                       ZelMediaSessionObserver,
                       std::enable_shared_from_this<PositionWatch> {
    double position = 0;
    bool failed = false;
    void
    zelPlayerInitializesMediaSession(ZelPlayer&,
                                     const std::shared_ptr<ZelMediaSession>& session) override {
        session->add(shared_from_this());
    }
    void positionChanged(ZelMediaSession& session) override {
        position = session.streamData()->positionSeconds();
    }
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError&) override { failed = true; }
};

long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

long openDescriptors() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count - 1; // the iterator's own
}

void printProcess(const char* when) {
    // Pipelines stop on threads of their own; a figure taken while one stops counts its thread.
    platform::av::GstMediaBackend::waitForTeardowns(10.0);
    const long rss = statusField("VmRSS");
    // What is still in use, apart from freed memory the allocator keeps for its threads' arenas.
    malloc_trim(0);
    std::printf("%-14s RSS %6ld KiB (%6ld KiB after malloc_trim), %3ld fds, %3ld threads\n", when,
                rss, statusField("VmRSS"), openDescriptors(), statusField("Threads"));
    std::fflush(stdout);
}

/// One create/start/play/release cycle; false when the player failed or never got that far.
bool cycle(platform::GLibRunLoop& loop, const std::string& configUrl,
           const platform::ui::WindowPtr& window, const platform::ui::ViewPtr& container,
           double seconds) {
    auto watch = std::make_shared<PositionWatch>();
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        ZelPlayerConfigConvertible::fromString(configUrl),
        ZelPlayer::ModeSettings::Inline(true, container, window), ZelPlayerRotation::create());
    player->setConfigDelegate(std::make_shared<bench::KeyAuthorization>(
        bench::ProtectedStreamServer::viewerAuthorization));
    player->add(watch);
    player->start();
    const bool played =
        loop.runUntil([&] { return watch->failed || watch->position >= seconds; }, seconds + 15.0);
    bool released = false;
    player->release([&released] { released = true; });
    player.reset();
    loop.runUntil([&] { return released; }, 10.0);
    return played && !watch->failed && released;
}

} // namespace

int main(int argc, char** argv) {
    int cycles = 500;
    double seconds = 2.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--cycles"))
            cycles = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::clamp(std::atof(argv[i + 1]), 0.1, 9.0);
    }
    // Kept in memory, and emptied after every cycle so that the log is not what grows.
    auto log = std::make_shared<platform::MemoryLogSink>();
    auto loop = bench::startRealPlatform(log);
    int failures = 0;
    std::size_t subviewsLeft = 0;
    {
        bench::ProtectedStreamServer server;
        bench::HostWindow host;
        for (int n = 1; n <= cycles; ++n) {
            if (!cycle(*loop, server.configUrl(), host.window, host.container, seconds)) {
                ++failures;
                std::printf("cycle %d did not play %.1f s\n", n, seconds);
            }
            log->clear();
            if (n == 1 || n == 50 || n == cycles || n % 100 == 0)
                printProcess(("cycle " + std::to_string(n)).c_str());
        }
        // What a released player handed back to the host's view is gone too.
        loop->runUntil([] { return false; }, 1.0);
        subviewsLeft = host.container->subviews().size();
        host.close();
    }
    platform::av::GstMediaBackend::waitForTeardowns(10.0);
    loop->runUntil([] { return false; }, 0.5);
    std::printf("failed cycles: %d of %d\n", failures, cycles);
    std::printf("live at the end: %ld players (%zu registered), %ld sessions, %ld pipelines, "
                "%ld HTTP exchanges, %zu views in the container\n",
                LiveCounts::players.load(), ZelPlayerRegistry::sharedInstance().count(),
                LiveCounts::sessions.load(), platform::av::PlaybinPipeline::liveCount(),
                platform::liveHttpExchanges(), subviewsLeft);
    platform::ui::Application::shared().reset();
    ZelPlatformServices::uninstall();
    curl_global_cleanup();
    return failures == 0 ? 0 : 1;
}
