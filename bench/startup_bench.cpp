// What a viewer waits for: from `start()` with a configuration URL to the first video frame the
// player layer view has to draw, on the whole component and the real platform (GLib loop,
// libcurl, GStreamer, headless views), against its floor: the requests the road cannot do
// without, made one after the other with bare libcurl, then a bare playbin3 with the same sinks
// to its first frame, turned into the view's pixel layout as the view turns it. Everything is
// served from 127.0.0.1, the sides take turns and the medians are compared, as in
// av_playback_bench.
//
// The roads and the round trips each floor makes before its playbin3:
// - direct road: GET the configuration; the stream URL is in it.
// - stream-access road: GET the configuration, POST the stream-access service (the viewer's
//   authorization), GET the token endpoint it names; the stream URL carries the token.
// - protected road (AES-128, keys from the key service): GET the configuration, GET the
//   application certificate, POST for the viewer's token; the licence round trip is the key
//   GET playbin3 itself makes from a copy of the playlist naming the key over http.
// STARTUP_TRACE=1 in the environment prints, with a millisecond clock, each start, each request
// the server answers, the player's log and each first frame, to see where a road spends its time.
// Our side turns the main loop without waiting and sleeps a millisecond between turns, so each
// turn of the loop that a road's steps wait for costs up to a millisecond; a host's loop sleeps
// in poll until its next event instead and runs a post at once. STARTUP_HOST_LOOP=1 turns it the
// host's way (still waking every millisecond to look for the frame), to tell the two apart.
// Prints one line per road, e.g. "direct road / floor (medians): 1.04x" (goal: within 1.10x).
#include "BarePlaybin.hpp"
#include "BenchHost.hpp"
#include "Median.hpp"

#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/ZelPlayerSetup.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/media/ClearKeyService.hpp"
#include "zel/testing/media/HlsAesTestMedia.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

namespace {

using zel::bench::median;

using Clock = std::chrono::steady_clock;

/// The trace's millisecond clock.
double traceMs(Clock::time_point at = Clock::now()) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}
using namespace zel;

constexpr const char* viewerAuthorization = "Bearer bench-viewer";
constexpr const char* streamToken = "exp=4102444800~acl=/media/*~hmac=0123456789abcdef";
constexpr const char* keyToken = "bench-key-token";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// The services of the three roads on one loopback server.
struct Server {
    httplib::Server server;
    zel::test::ClearKeyService keys{zel::test::HlsAesTestMedia::key(), viewerAuthorization,
                                    keyToken};
    std::thread thread;
    int port = 0;

    Server() {
        // Answers go out as a header write and a body write: with Nagle on, every reused
        // connection would hold the body until the client's delayed ACK (about 40 ms). It has
        // to be set before binding: accepted connections take it from the listening socket.
        server.set_tcp_nodelay(true);
        server.set_mount_point("/media", zel::test::HlsTestMedia::folder().string());
        server.set_mount_point("/protected", zel::test::HlsAesTestMedia::folder().string());
        port = server.bind_to_any_port("127.0.0.1");
        const auto base = url("");
        const std::map<std::string, std::string> documents = {
            {"/direct.json", R"({"videoid":4711,"title":"Bench","autoplay":true,"streamUrl":")" +
                                 base + R"(/media/vod/index.m3u8"})"},
            {"/access.json",
             R"({"videoid":4711,"title":"Bench","autoplay":true,"streamUrlProviderInfo":)"
             R"({"providerClass":"StreamAccess","data":{"streamAccessUrl":")" +
                 base + R"(/streamaccess/4711","authorization":")" + viewerAuthorization +
                 R"("}}})"},
            {"/protected.json",
             R"({"videoid":4711,"title":"Bench","autoplay":true,"streamUrl":")" + base +
                 R"(/protected/aes/index.m3u8","drmData":{"enabled":true,"provider":"verimatrix",)"
                 R"("tokenUrl":")" +
                 base + R"(/token","licenseType":{"fairplay":{"certificate":")" + base +
                 R"(/fairplay/certificate","licenseAcquisitionUrl":")" + base +
                 R"(/fairplay/license?token="}}}})"}};
        for (const auto& [path, document] : documents)
            server.Get(path, [document](const httplib::Request&, httplib::Response& res) {
                res.set_content(document, "application/json");
            });
        server.Post("/streamaccess/4711",
                    [base](const httplib::Request& req, httplib::Response& res) {
                        if (req.get_header_value("authorization") != viewerAuthorization) {
                            res.status = 403;
                            return;
                        }
                        res.set_content(R"({"code":0,"status":"ok","data":{"stream-access":[")" +
                                            base + R"(/streamtoken/4711"]}})",
                                        "application/json");
                    });
        server.Get("/streamtoken/4711", [base](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                R"(<?xml version="1.0" encoding="UTF-8"?><data><token status="0" auth=")" +
                    std::string(streamToken) + R"(" url=")" + base +
                    R"(/media/vod/index.m3u8"/></data>)",
                "application/xml");
        });
        auto answer = [](httplib::Response& res, const zel::test::ClearKeyService::Reply& reply) {
            res.status = reply.status;
            res.set_content(reply.body, reply.contentType);
        };
        server.Get("/fairplay/certificate",
                   [this, answer](const httplib::Request&, httplib::Response& res) {
                       answer(res, keys.certificate());
                   });
        server.Post("/token", [this, answer](const httplib::Request& req, httplib::Response& res) {
            answer(res, keys.token(req.has_header("authorization")
                                       ? std::optional(req.get_header_value("authorization"))
                                       : std::nullopt));
        });
        server.Post("/fairplay/license",
                    [this, answer](const httplib::Request& req, httplib::Response& res) {
                        answer(res, keys.licence(req.get_param_value("token"), req.body));
                    });
        // The floor's copy of the protected playlist names its key over http; the segments
        // are the same files.
        auto playlist = readFile(zel::test::HlsAesTestMedia::folder() / "aes" / "index.m3u8");
        const std::string skd = "skd://" + zel::test::HlsAesTestMedia::contentId();
        for (auto at = playlist.find(skd); at != std::string::npos; at = playlist.find(skd))
            playlist.replace(at, skd.size(), base + "/floorkey");
        server.Get("/protected/aes/floor.m3u8",
                   [playlist](const httplib::Request&, httplib::Response& res) {
                       res.set_content(playlist, "application/vnd.apple.mpegurl");
                   });
        const auto& key = zel::test::HlsAesTestMedia::key();
        server.Get("/floorkey", [key = std::string(key.begin(), key.end())](
                                    const httplib::Request&, httplib::Response& res) {
            res.set_content(key, "application/octet-stream");
        });
        if (std::getenv("STARTUP_TRACE"))
            server.set_logger([](const httplib::Request& req, const httplib::Response&) {
                std::fprintf(stderr, "%.1f ms %s %s\n", traceMs(), req.method.c_str(),
                             req.path.c_str());
            });
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

Server& server() {
    static Server instance;
    return instance;
}

// ---- our side ----

std::shared_ptr<ZelPlayerLayerView> findLayerView(const std::shared_ptr<platform::ui::View>& view) {
    if (view->typeName() == "ZelPlayerLayerView")
        return std::static_pointer_cast<ZelPlayerLayerView>(view);
    for (const auto& child : view->subviews())
        if (auto found = findLayerView(child))
            return found;
    return nullptr;
}

/// One turn of the loop as a host's loop takes it: asleep in poll until something is due, at
/// most a millisecond.
void turnLikeAHost(platform::GLibRunLoop& loop) {
    GSource* wake = g_timeout_source_new(1);
    g_source_set_callback(
        wake, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, loop.context());
    loop.iterate(true);
    g_source_destroy(wake);
    g_source_unref(wake);
}

double ourRoad(const std::string& configUrl) {
    auto loop = std::static_pointer_cast<platform::GLibRunLoop>(platform::RunLoop::main());
    bench::HostWindow host;

    auto start = Clock::now();
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        ZelPlayerConfigConvertible::fromString(configUrl),
        ZelPlayer::ModeSettings::Inline(true, host.container, host.window),
        ZelPlayerRotation::create());
    player->setConfigDelegate(std::make_shared<bench::KeyAuthorization>(viewerAuthorization));
    if (std::getenv("STARTUP_TRACE"))
        std::fprintf(stderr, "%.1f ms start\n", traceMs(start));
    player->start();
    auto deadline = start + std::chrono::seconds(20);
    bool drawn = false;
    const bool hostLoop = std::getenv("STARTUP_HOST_LOOP") != nullptr;
    while (!drawn && Clock::now() < deadline) {
        if (hostLoop)
            turnLikeAHost(*loop);
        else
            loop->iterate(false);
        // What the view's draw() takes from the player: the newest frame, as it draws it.
        if (auto view = findLayerView(host.container)) {
            auto frame = view->latestVideoFrame();
            drawn = frame && frame->pixels;
        }
        if (!drawn && !hostLoop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!drawn)
        std::fprintf(stderr, "no frame on %s\n", configUrl.c_str());
    if (std::getenv("STARTUP_TRACE"))
        std::fprintf(stderr, "%.1f ms drawn\n", traceMs());
    bool released = false;
    player->release([&released] { released = true; });
    player.reset();
    while (!released)
        loop->iterate(true);
    platform::av::GstMediaBackend::waitForTeardowns(5.0);
    host.close();
    platform::ui::Application::shared().reset();
    return seconds;
}

// ---- the floor ----

size_t keep(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

/// One request on a fresh handle, as a first request of a road is; returns the body.
std::string request(const std::string& url, const char* postBody = nullptr,
                    const char* authorization = nullptr) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_slist* headers = nullptr;
    if (authorization)
        headers =
            curl_slist_append(headers, (std::string("Authorization: ") + authorization).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (postBody)
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody);
    if (curl_easy_perform(curl) != CURLE_OK)
        std::fprintf(stderr, "floor request failed: %s\n", url.c_str());
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return body;
}

std::string attribute(const std::string& xml, const std::string& name) {
    auto at = xml.find(name + "=\"");
    if (at == std::string::npos)
        return {};
    at += name.size() + 2;
    return xml.substr(at, xml.find('"', at) - at);
}

/// A bare playbin3 with the sinks our backend gives it, to the first frame in the layout the
/// view draws (0xAARRGGBB words: BGRA bytes on this little-endian machine).
void bareFirstFrame(const std::string& url, Clock::time_point deadline) {
    GstElement* video = nullptr;
    GstElement* playbin = bench::startBarePlaybin(url, &video);
    bool drawn = false;
    while (!drawn && Clock::now() < deadline) {
        GstSample* sample = nullptr;
        g_object_get(video, "last-sample", &sample, nullptr);
        if (sample) {
            GstCaps* wanted =
                gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
            GstSample* converted = gst_video_convert_sample(sample, wanted, GST_SECOND, nullptr);
            drawn = converted != nullptr;
            if (converted)
                gst_sample_unref(converted);
            gst_caps_unref(wanted);
            gst_sample_unref(sample);
        }
        if (!drawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!drawn)
        std::fprintf(stderr, "no frame on the floor of %s\n", url.c_str());
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
}

double directFloor() {
    auto start = Clock::now();
    auto document = request(server().url("/direct.json"));
    const std::string key = "\"streamUrl\":\"";
    auto at = document.find(key) + key.size();
    bareFirstFrame(document.substr(at, document.find('"', at) - at),
                   start + std::chrono::seconds(20));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double accessFloor() {
    auto start = Clock::now();
    request(server().url("/access.json"));
    request(server().url("/streamaccess/4711"), "", viewerAuthorization);
    auto token = request(server().url("/streamtoken/4711"));
    bareFirstFrame(attribute(token, "url") + "?hdnea=" + attribute(token, "auth"),
                   start + std::chrono::seconds(20));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double protectedFloor() {
    auto start = Clock::now();
    request(server().url("/protected.json"));
    request(server().url("/fairplay/certificate"));
    request(server().url("/token"), "", viewerAuthorization);
    bareFirstFrame(server().url("/protected/aes/floor.m3u8"), start + std::chrono::seconds(20));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Under STARTUP_TRACE, the player's log on the same clock as the requests.
class TraceLogSink final : public platform::LogSink {
public:
    void write(const platform::LogEntry& entry) override {
        std::fprintf(stderr, "%.1f ms log [%s:%s] %s\n", traceMs(), entry.subsystem.c_str(),
                     entry.category.c_str(), entry.message.c_str());
    }
};

struct Road {
    const char* name;
    std::string configPath;
    double (*floor)();
    std::vector<double> ours, bare;
};

std::vector<Road>& roads() {
    static std::vector<Road> all = {{"direct road", "/direct.json", directFloor, {}, {}},
                                    {"stream-access road", "/access.json", accessFloor, {}, {}},
                                    {"protected road", "/protected.json", protectedFloor, {}, {}}};
    return all;
}

// The two sides take turns, so that a slow spell of the machine falls on both alike.
void RoadPairs(benchmark::State& state) {
    auto& road = roads()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        road.ours.push_back(ourRoad(server().url(road.configPath)));
        road.bare.push_back(road.floor());
        state.SetIterationTime(road.ours.back() + road.bare.back());
    }
    state.SetLabel(road.name);
    state.counters["ours_median_ms"] = median(road.ours) * 1000;
    state.counters["floor_median_ms"] = median(road.bare) * 1000;
}
BENCHMARK(RoadPairs)->DenseRange(0, 2)->UseManualTime()->Iterations(25)->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gst_init(nullptr, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    auto loop = platform::GLibRunLoop::create();
    if (std::getenv("STARTUP_TRACE"))
        platform::LogSink::setShared(std::make_shared<TraceLogSink>());
    else
        platform::LogSink::setShared(std::make_shared<platform::MemoryLogSink>());
    ZelPlatformServices services;
    services.mainLoop = loop;
    // The bare pipelines it is measured against play into fake sinks: so does the backend.
    platform::av::GstMediaBackend::Options options;
    options.audioOutput = platform::av::GstMediaBackend::AudioOutput::none;
    services.mediaBackend = platform::av::GstMediaBackend::create(options);
    ZelPlatformServices::install(std::move(services));
    ZelPlayer::setup(ZelPlayerSetup(), {});
    // The first pipeline of a process loads the plugins, and the first road its services: that
    // belongs to neither side, so every road and floor runs once untimed first.
    for (auto& road : roads()) {
        ourRoad(server().url(road.configPath));
        road.floor();
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& road : roads())
        if (!road.bare.empty())
            std::printf("%s / floor (medians): %.2fx\n", road.name,
                        median(road.ours) / median(road.bare));
    benchmark::Shutdown();
    platform::av::GstMediaBackend::waitForTeardowns(5.0);
    platform::ui::Application::shared().reset();
    ZelPlatformServices::uninstall();
    curl_global_cleanup();
    return 0;
}
