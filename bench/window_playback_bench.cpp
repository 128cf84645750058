// Playback in a window, against mpv on the same stream, display and sound output: a 1280x720
// 30 fps HLS stream with two audio renditions, served from 127.0.0.1, played by each side in
// turn in a 1280x720 window on the same virtual X server (Xvfb), sound into the same
// PulseAudio null sink. Three figures:
//
//  - CPU: the player process's user+system time (all threads, waited-for children) per second
//    of wall time over a window of steady playback, read from /proc. Our side is this program
//    started again as a window host (`--host`): the GTK window host showing the whole component
//    (player, session, layers, default control layer) with the GStreamer backend. The peer is
//    `mpv --vo=x11 --ao=pulse`. The sides take turns; prints the ratio of the medians (goal:
//    at most 1.25x).
//  - Frames: over the same windows, the frames our window presented against the frames the
//    pipeline decoded (goal: at least 99 %).
//  - Click to picture: a real pointer click (xdotool) on the play/pause toggle until the X
//    server's picture of the toggle shows the other icon, read back from the server; the
//    median over the clicks (goal: under 50 ms).
//
// GTK draws with Cairo unless GSK_RENDERER names another renderer (see below).
// Options: --pairs N (default 3), --window SECONDS (default 20), --clicks N (default 20),
// --threads (also each side's busiest threads in each window, to see where the time goes).
// Needs Xvfb, xdotool, pulseaudio with pactl, and mpv (`scripts/setup --bench`).
#include "Median.hpp"
#include "ProcessCpu.hpp"
#include "WindowBenchHost.hpp"

#include "zel/testing/ChildProcess.hpp"
#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/display/XScreen.hpp"
#include "zel/testing/display/XvfbDisplay.hpp"
#include "zel/testing/media/HlsHdTestMedia.hpp"
#include "zel/testing/platform/av/PulseTestServer.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zel;
using bench::median;
using Clock = std::chrono::steady_clock;

constexpr double settleSeconds = 2.0;
constexpr double startSeconds = 30.0;

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The stream and a configuration naming it, on 127.0.0.1.
class StreamServer {
public:
    StreamServer() {
        server_.set_tcp_nodelay(true);
        server_.set_mount_point("/media", test::HlsHdTestMedia::folder().string());
        port_ = server_.bind_to_any_port("127.0.0.1");
        const std::string config = R"({"videoid":4711,"title":"Window bench","autoplay":true,)"
                                   R"("streamUrl":")" +
                                   streamUrl() + R"("})";
        server_.Get("/bench.json", [config](const httplib::Request&, httplib::Response& res) {
            res.set_content(config, "application/json");
        });
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StreamServer() {
        server_.stop();
        thread_.join();
    }
    std::string streamUrl() const { return base() + "/media/hd/master.m3u8"; }
    std::string configUrl() const { return base() + "/bench.json"; }

private:
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

struct Environment {
    std::string display;
    std::string pulse;
    std::string renderer;
    std::vector<std::pair<std::string, std::string>> variables() const {
        return {{"DISPLAY", display},
                {"WAYLAND_DISPLAY", ""},
                {"PULSE_SERVER", pulse},
                {"GSK_RENDERER", renderer}};
    }
};

struct Frames {
    long decoded = 0;
    long presented = 0;
};

struct Sample {
    double cpuPerSecond = -1;
    std::optional<Frames> frames;
};

bool showThreads = false;

/// With --threads: the threads that took most of the window, by name, in ms per second.
void printThreads(const char* side, const std::map<std::string, double>& before,
                  const std::map<std::string, double>& after, double wall) {
    std::vector<std::pair<double, std::string>> spent;
    for (const auto& [name, seconds] : after) {
        const auto was = before.find(name);
        spent.emplace_back(seconds - (was == before.end() ? 0.0 : was->second), name);
    }
    std::sort(spent.rbegin(), spent.rend());
    std::printf("  %s threads:", side);
    for (std::size_t i = 0; i < spent.size() && i < 10 && spent[i].first > 0; ++i)
        std::printf(" %s %.1f", spent[i].second.c_str(), spent[i].first / wall * 1e3);
    std::printf(" (ms/s)\n");
}

/// CPU per wall second of `pid` over `window` seconds, with `mark` called at both ends.
template <typename Mark> double cpuOver(const char* side, pid_t pid, double window, Mark mark) {
    mark();
    const auto threads0 =
        showThreads ? bench::threadCpuSeconds(pid) : std::map<std::string, double>{};
    const double cpu0 = bench::processCpuSeconds(pid);
    const auto start = Clock::now();
    sleepFor(window);
    const double cpu1 = bench::processCpuSeconds(pid);
    const double wall = secondsSince(start);
    if (showThreads)
        printThreads(side, threads0, bench::threadCpuSeconds(pid), wall);
    mark();
    if (cpu0 < 0 || cpu1 < 0)
        return -1;
    return (cpu1 - cpu0) / wall;
}

/// Our window host, driven over its standard input and output.
class OurSide {
public:
    OurSide(const std::string& self, const std::string& configUrl, const Environment& env)
        : host_({.argv = {self, "--host", configUrl},
                 .environment = env.variables(),
                 .readOutput = true,
                 .writeInput = true,
                 .showErrors = true}) {}

    bool waitForPlaying() {
        const auto start = Clock::now();
        while (secondsSince(start) < startSeconds) {
            const auto line = host_.readLine(startSeconds);
            if (!line)
                return false;
            if (*line == bench::WindowBenchHost::playingLine)
                return true;
        }
        return false;
    }

    /// Asks the host; its answer line split in words after the command's echo.
    std::optional<std::vector<std::string>> ask(const std::string& command) {
        if (!host_.write(command + "\n"))
            return std::nullopt;
        while (auto line = host_.readLine(10.0)) {
            std::istringstream words(*line);
            std::string word;
            words >> word;
            if (word != command)
                continue;
            std::vector<std::string> answer;
            while (words >> word)
                answer.push_back(word);
            return answer;
        }
        return std::nullopt;
    }

    std::optional<Frames> frames() {
        const auto answer = ask(bench::WindowBenchHost::countCommand);
        if (!answer || answer->size() != 2)
            return std::nullopt;
        return Frames{std::stol((*answer)[0]), std::stol((*answer)[1])};
    }

    void quit() {
        host_.write(std::string(bench::WindowBenchHost::quitCommand) + "\n");
        if (!host_.waitForExit(15.0))
            std::fprintf(stderr, "our host did not quit in time\n");
        host_.stop();
    }

    pid_t pid() const { return host_.pid(); }

private:
    test::ChildProcess host_;
};

Sample ourPlayback(const std::string& self, const StreamServer& server, const Environment& env,
                   double window) {
    OurSide ours(self, server.configUrl(), env);
    Sample sample;
    if (!ours.waitForPlaying()) {
        std::fprintf(stderr, "our side never played\n");
        ours.quit();
        return sample;
    }
    sleepFor(settleSeconds);
    std::vector<Frames> marks;
    sample.cpuPerSecond = cpuOver("ours", ours.pid(), window, [&] {
        if (auto frames = ours.frames())
            marks.push_back(*frames);
    });
    if (marks.size() == 2)
        sample.frames =
            Frames{marks[1].decoded - marks[0].decoded, marks[1].presented - marks[0].presented};
    ours.quit();
    return sample;
}

Sample peerPlayback(const StreamServer& server, const Environment& env, double window) {
    // Its own defaults but for the outputs: no configuration of the machine's, no terminal.
    test::ChildProcess mpv(
        {.argv = {"mpv", "--no-config", "--vo=x11", "--ao=pulse", "--geometry=1280x720+0+0",
                  "--msg-level=all=error,cplayer=info", server.streamUrl()},
         .environment = env.variables(),
         .readOutput = true});
    Sample sample;
    // It names its video output once the first frame is on its way to the window.
    bool playing = false;
    const auto start = Clock::now();
    while (!playing && secondsSince(start) < startSeconds) {
        const auto line = mpv.readLine(startSeconds);
        if (!line)
            break;
        playing = line->rfind("VO:", 0) == 0;
    }
    if (!playing) {
        std::fprintf(stderr, "mpv never played\n");
        return sample;
    }
    sleepFor(settleSeconds);
    sample.cpuPerSecond = cpuOver("mpv", mpv.pid(), window, [&] {
        // Its status output must not fill the pipe while we wait.
        while (mpv.readLine(0.0)) {
        }
    });
    mpv.stop();
    return sample;
}

int brightPixels(const test::ScreenImage& image) {
    int bright = 0;
    for (int y = image.area().y; y < image.area().bottom(); ++y)
        for (int x = image.area().x; x < image.area().right(); ++x) {
            const auto p = image.at(x, y);
            bright += std::min({p.r, p.g, p.b}) >= 200;
        }
    return bright;
}

/// Whether the bright pixels (an icon drawn in white above the video) of two pictures of the
/// same rectangle differ in shape: the video under the icon moves, the icon only on a change.
bool iconChanged(const test::ScreenImage& before, const test::ScreenImage& now) {
    const auto& area = before.area();
    int changed = 0, bright = 0;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x) {
            const auto a = before.at(x, y), b = now.at(x, y);
            const bool wasBright = std::min({a.r, a.g, a.b}) >= 200;
            const bool isBright = std::min({b.r, b.g, b.b}) >= 200;
            bright += wasBright || isBright;
            changed += wasBright != isBright;
        }
    return bright > 0 && changed >= std::max(12, bright / 5);
}

/// Milliseconds from each click on the toggle to the changed icon on the X server.
std::vector<double> clickLatencies(const std::string& self, const StreamServer& server,
                                   const Environment& env, int clicks) {
    std::vector<double> latencies;
    OurSide ours(self, server.configUrl(), env);
    if (!ours.waitForPlaying()) {
        std::fprintf(stderr, "our side never played\n");
        ours.quit();
        return latencies;
    }
    // The controls are laid out and shown a moment after the first position.
    std::optional<std::vector<std::string>> toggle;
    for (const auto start = Clock::now(); secondsSince(start) < 10.0; sleepFor(0.1)) {
        toggle = ours.ask(bench::WindowBenchHost::toggleCommand);
        if (toggle && toggle->size() == 4 && (*toggle)[2] != "0" && (*toggle)[3] != "0")
            break;
    }
    test::XScreen screen(env.display);
    std::optional<test::ScreenRect> window;
    for (auto id : screen.windowsOf(ours.pid()))
        if (!window)
            window = screen.windowRect(id);
    if (!toggle || toggle->size() != 4 || !window) {
        std::fprintf(stderr, "the toggle or the window was not found\n");
        ours.quit();
        return latencies;
    }
    const test::ScreenRect rect{window->x + std::stoi((*toggle)[0]),
                                window->y + std::stoi((*toggle)[1]), std::stoi((*toggle)[2]),
                                std::stoi((*toggle)[3])};
    const test::PointerDriver pointer(env.display);
    // The pointer waits beside the toggle, so that hovering is not part of the first click.
    pointer.moveTo(rect.x - 20, rect.y - 20)->waitForExit(5.0);
    const auto shown = Clock::now();
    while (brightPixels(screen.grab(rect)) < 30 && secondsSince(shown) < 10.0)
        sleepFor(0.05);
    sleepFor(0.5);
    for (int i = 0; i < clicks; ++i) {
        const auto before = screen.grab(rect);
        const auto start = Clock::now();
        auto click = pointer.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
        bool seen = false;
        // Each look is one request to the X server; a millisecond apart keeps the figure
        // precise without taking a core from the players.
        while (!seen && secondsSince(start) < 2.0) {
            seen = iconChanged(before, screen.grab(rect));
            if (!seen)
                usleep(1000);
        }
        const double ms = secondsSince(start) * 1e3;
        click->waitForExit(5.0);
        if (seen)
            latencies.push_back(ms);
        else
            std::fprintf(stderr, "click %d: the toggle did not change within 2 s\n", i + 1);
        // Clicks apart, as a viewer's are: not a double click, and the state settled.
        sleepFor(0.6);
    }
    ours.quit();
    return latencies;
}

int benchMain(const std::string& self, int argc, char** argv) {
    int pairs = 3, clicks = 20;
    double window = 20.0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--threads"))
            showThreads = true;
        else if (hasValue && !std::strcmp(argv[i], "--pairs"))
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (hasValue && !std::strcmp(argv[i], "--window"))
            window = std::clamp(std::atof(argv[++i]), 2.0, 30.0);
        else if (hasValue && !std::strcmp(argv[i], "--clicks"))
            clicks = std::max(1, std::atoi(argv[++i]));
    }
    StreamServer server;
    test::XvfbDisplay display(1280, 800);
    // A sound server of the benchmark's own with one null sink, the default output: both
    // players decode and output their sound as they would for a listener, and nobody hears it.
    std::string soundError;
    const auto sound = test::PulseTestServer::start({{"zel_bench_sink", ""}}, soundError);
    if (!sound) {
        std::fprintf(stderr, "window_playback_bench: %s\n", soundError.c_str());
        return 1;
    }
    // Xvfb has no GPU: GTK's GL renderer would draw with software GL on every core. Cairo is
    // the software road that compares with mpv's x11 output; GSK_RENDERER chooses another.
    const char* renderer = std::getenv("GSK_RENDERER");
    const Environment env{display.name(), sound->address(),
                          renderer && *renderer ? renderer : "cairo"};
    std::printf("GTK renderer: %s\n", env.renderer.c_str());

    std::vector<double> ours, peer, presentedShare;
    int code = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const auto our = ourPlayback(self, server, env, window);
        const auto their = peerPlayback(server, env, window);
        std::printf("pair %d: ours %.1f ms/s, mpv %.1f ms/s", pair + 1, our.cpuPerSecond * 1e3,
                    their.cpuPerSecond * 1e3);
        if (our.frames && our.frames->decoded > 0) {
            const double share = 100.0 * our.frames->presented / our.frames->decoded;
            std::printf(", frames presented %ld / decoded %ld (%.1f %%)", our.frames->presented,
                        our.frames->decoded, share);
            presentedShare.push_back(share);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (our.cpuPerSecond <= 0 || their.cpuPerSecond <= 0) {
            code = 1;
            continue;
        }
        ours.push_back(our.cpuPerSecond);
        peer.push_back(their.cpuPerSecond);
    }
    if (!ours.empty())
        std::printf("playback CPU ours / mpv (medians over %zu pairs, %.0f s each): %.1f / %.1f "
                    "ms/s = %.2fx (goal <= 1.25x)\n",
                    ours.size(), window, median(ours) * 1e3, median(peer) * 1e3,
                    median(ours) / median(peer));
    if (!presentedShare.empty())
        std::printf("frames presented / decoded (median): %.1f %% (goal >= 99 %%)\n",
                    median(presentedShare));
    else
        code = 1;
    const auto latencies = clickLatencies(self, server, env, clicks);
    if (!latencies.empty())
        std::printf("click to changed toggle on screen (median of %zu, max %.1f): %.1f ms "
                    "(goal < 50 ms)\n",
                    latencies.size(), *std::max_element(latencies.begin(), latencies.end()),
                    median(latencies));
    if (latencies.size() < static_cast<std::size_t>(clicks))
        code = 1;
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !std::strcmp(argv[1], "--host"))
        return bench::WindowBenchHost::run(argv[2]);
    // The host is this program again: /proc/self/exe does not depend on how we were called.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    try {
        return benchMain(self, argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_playback_bench: %s\n", error.what());
        return 1;
    }
}
