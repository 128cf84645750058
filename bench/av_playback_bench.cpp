// Time from a new item and play() to the first position past zero: through our GStreamer backend,
// and through a bare playbin3 with the same fakesinks (what gst-launch-1.0 would run), on the same
// HLS stream served from loopback, in the same run. Both clocks start before anything of the
// pipeline exists. Prints the ratio of the medians (goal: within 1.1x).
#include "Median.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/PlayerItem.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using zel::bench::median;

using Clock = std::chrono::steady_clock;

struct Server {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    Server() {
        server.set_mount_point("/media", zel::test::HlsTestMedia::folder().string());
        server.set_tcp_nodelay(true);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port) + "/media/vod/index.m3u8";
    }
};

Server& server() {
    static Server instance;
    return instance;
}

double ourBackend(const std::string& url) {
    auto loop = zel::platform::GLibRunLoop::create();
    zel::platform::RunLoop::setMain(loop);
    // The bare pipeline plays into fake sinks: so does the backend, and no sound server is
    // asked.
    zel::platform::av::GstMediaBackend::Options options;
    options.audioOutput = zel::platform::av::GstMediaBackend::AudioOutput::none;
    auto backend = zel::platform::av::GstMediaBackend::create(options);
    auto player = backend->makePlayer();
    // Both sides start from nothing: the item is made after the clock starts, as the bare
    // pipeline is.
    auto start = Clock::now();
    player->replaceCurrentItem(zel::platform::av::PlayerItem::create(backend->makeUrlAsset(url)));
    player->play();
    auto deadline = start + std::chrono::seconds(20);
    while (player->currentTime() <= 0 && Clock::now() < deadline)
        loop->iterate(false), std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    player->replaceCurrentItem(nullptr);
    player.reset();
    backend.reset();
    zel::platform::av::GstMediaBackend::waitForTeardowns(5.0);
    zel::platform::RunLoop::setMain(nullptr);
    return seconds;
}

double barePlaybin(const std::string& url) {
    auto start = Clock::now();
    GstElement* playbin = gst_element_factory_make("playbin3", nullptr);
    GstElement* video = gst_element_factory_make("fakesink", nullptr);
    GstElement* audio = gst_element_factory_make("fakesink", nullptr);
    g_object_set(video, "sync", TRUE, nullptr);
    g_object_set(audio, "sync", TRUE, nullptr);
    g_object_set(playbin, "uri", url.c_str(), "video-sink", video, "audio-sink", audio, nullptr);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    gint64 position = 0;
    auto deadline = start + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (gst_element_query_position(playbin, GST_FORMAT_TIME, &position) && position > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return seconds;
}

std::vector<double> ours, bare;

// The two sides take turns, so that a slow spell of the machine falls on both alike; the
// medians leave out the odd stall of the loopback server.
void FirstPositionPairs(benchmark::State& state) {
    for (auto _ : state) {
        ours.push_back(ourBackend(server().url()));
        bare.push_back(barePlaybin(server().url()));
        state.SetIterationTime(ours.back() + bare.back());
    }
    state.counters["ours_median_ms"] = median(ours) * 1000;
    state.counters["bare_median_ms"] = median(bare) * 1000;
}
BENCHMARK(FirstPositionPairs)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gst_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    // The first pipeline of a process loads the plugins (demuxer, decoders): that cost belongs
    // to neither side, so each side plays once untimed before either is measured.
    ourBackend(server().url());
    barePlaybin(server().url());
    benchmark::RunSpecifiedBenchmarks();
    if (!bare.empty())
        std::printf("our backend / bare playbin3, play() to first position (medians): %.2fx\n",
                    median(ours) / median(bare));
    benchmark::Shutdown();
    return 0;
}
