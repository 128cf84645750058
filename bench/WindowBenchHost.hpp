/*
 * Runs the player in a real window while another process steers it through standard input and
 * output. `run` gathers what it builds in one `Host` and blocks in the main loop; whenever stdin
 * has something, the loop calls `inputReady`, `readInput` cuts the bytes into lines, and `command`
 * acts on each and prints the answer. The start of playback takes a separate path, from the
 * session's position reports through `PlayingWatch` to stdout. `Host` lives on the stack of `run`
 * and both the stdin source and the close handler point to it, so it has to outlive the loop.
 */
#pragma once

// The window benchmark's own side: the whole component in a GTK window, as a host application
// shows it (inline player filling a 1280x720 window, default control layer, GStreamer backend,
// libcurl), in a process of its own so that its CPU time is read like the peer's. Driven over
// its standard input by the benchmark, one command a line, each answered by a line that starts
// with the command:
//   count  -> "count DECODED PRESENTED": the window's video frame counts so far
//   toggle -> "toggle X Y W H": keeps the controls shown; the play/pause toggle's rectangle in
//             the window, in pixels
//   quit   -> releases the player, closes the window and exits
// and it says "playing" once the stream plays. A closed stdin quits too.

#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/ZelPlayerSetup.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"

#include <curl/curl.h>
#include <glib-unix.h>
#include <gst/gst.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace zel::bench::WindowBenchHost {

constexpr const char* playingLine = "playing";
constexpr const char* countCommand = "count";
constexpr const char* toggleCommand = "toggle";
constexpr const char* quitCommand = "quit";

namespace detail {

// Observes the player only to get hold of its media session, then observes that session for the
// first sign of playback. It must be owned by a `shared_ptr`, as `run` does with `make_shared`, or
// `shared_from_this` throws.
struct PlayingWatch : ZelPlayerObserver,
                      ZelMediaSessionObserver,
                      std::enable_shared_from_this<PlayingWatch> {
    bool said = false;
    void
    zelPlayerInitializesMediaSession(ZelPlayer&,
                                     const std::shared_ptr<ZelMediaSession>& session) override {
        session->add(shared_from_this());
    }
    void positionChanged(ZelMediaSession& session) override {
        // A position past zero is the proof that the stream plays. `said` keeps the line to one
        // per process, even if the watch is added to a further session.
        if (!said && session.streamData()->positionSeconds() > 0) {
            said = true;
            std::printf("%s\n", playingLine);
            // Stdout is fully buffered when it is a pipe: without the flush the line would stay in
            // this process while the reader waits for it.
            std::fflush(stdout);
        }
    }
};

// Depth-first search that tests the view itself before its subviews; the first match wins, and
// null means the tree holds no such layer.
inline std::shared_ptr<ZelPlayerControlLayerDefault>
controlLayerIn(const std::shared_ptr<platform::ui::View>& view) {
    if (auto layer = std::dynamic_pointer_cast<ZelPlayerControlLayerDefault>(view))
        return layer;
    for (const auto& sub : view->subviews())
        if (auto layer = controlLayerIn(sub))
            return layer;
    return nullptr;
}

struct Host {
    std::shared_ptr<platform::GLibRunLoop> loop;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> container;
    std::unique_ptr<platform::ui::gtk::WindowHost> windowHost;
    // Bytes read after the last newline, kept until a later read completes the line.
    std::string pending;
    bool quitting = false;

    void answer(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // A name that matches no command is ignored without an answer.
    void command(const std::string& name) {
        if (name == countCommand) {
            const auto counts = windowHost->counts();
            answer(std::string(countCommand) + " " + std::to_string(counts.decodedFrames) + " " +
                   std::to_string(counts.presentedFrames));
        } else if (name == toggleCommand) {
            auto layer = controlLayerIn(container);
            if (!layer) {
                // The bare word, without four numbers, still gives the reader its one line when
                // there is no control layer.
                answer(toggleCommand);
                return;
            }
            layer->showContentViewConstantly();
            const auto& toggle = layer->playPauseToggleButton();
            const auto rect = toggle->convertTo(toggle->bounds(), nullptr);
            const double scale = platform::ui::Screen::scale();
            // Each value is scaled and rounded on its own: at scale 2, an x of 10.3 becomes 20.6
            // and is printed as 21.
            answer(std::string(toggleCommand) + " " +
                   std::to_string(std::lround(rect.origin.x * scale)) + " " +
                   std::to_string(std::lround(rect.origin.y * scale)) + " " +
                   std::to_string(std::lround(rect.size.width * scale)) + " " +
                   std::to_string(std::lround(rect.size.height * scale)));
        } else if (name == quitCommand) {
            quitting = true;
            // Only ends the loop; the player is released in `run` once `loop->run()` returns.
            loop->quit();
        }
    }

    /// Reads what stdin has; false once it closed.
    bool readInput() {
        char chunk[256];
        // One read per call, since a second could block the main loop. Whatever does not fit in
        // the chunk makes the source fire again.
        const ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got <= 0) {
            quitting = true;
            loop->quit();
            return false;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        // A read may end anywhere: "count\ntog" runs count and leaves "tog", which a following
        // "gle\n" turns into toggle.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const auto line = pending.substr(0, end);
            pending.erase(0, end + 1);
            command(line);
        }
        return true;
    }
};

inline gboolean inputReady(gint, GIOCondition, gpointer data) {
    // A closed pipe stays ready forever, so keeping the source after end of input would call this
    // again and again.
    return static_cast<Host*>(data)->readInput() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

} // namespace detail

// Returns 0 after a clean release, 1 when the player did not report its release in time, and 2
// without a display.
inline int run(const char* configUrl) {
    if (!platform::ui::gtk::WindowHost::initialize()) {
        std::fprintf(stderr, "window host: no display\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    detail::Host host;
    host.loop = platform::ui::gtk::WindowHost::createMainLoop();
    platform::LogSink::setShared(std::make_shared<platform::MemoryLogSink>());
    {
        ZelPlatformServices services;
        services.mainLoop = host.loop;
        services.mediaBackend = platform::av::GstMediaBackend::create();
        ZelPlatformServices::install(std::move(services));
    }
    ZelPlayer::setup(ZelPlayerSetup(), {});

    auto root = platform::ui::ViewController::create();
    host.window = platform::ui::Window::create();
    host.window->setRootViewController(root);
    host.window->makeKeyAndVisible();
    host.windowHost = platform::ui::gtk::WindowHost::create(
        host.window, {.title = "window bench", .width = 1280, .height = 720});
    host.container = platform::ui::View::create();
    host.container->setFrame({0, 0, 1280, 720});
    root->view()->addSubview(host.container);
    host.windowHost->onCloseRequest = [&host] { host.command(quitCommand); };
    host.windowHost->show();

    auto watch = std::make_shared<detail::PlayingWatch>();
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        ZelPlayerConfigConvertible::fromString(configUrl),
        ZelPlayer::ModeSettings::Inline(false, host.container, host.window),
        ZelPlayerRotation::create());
    // Added before `start()`, so that the watch is in place when the player initializes its
    // session.
    player->add(watch);
    player->start();

    const guint input = g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                      detail::inputReady, &host);
    host.loop->run();
    // After end of input the source has already removed itself, so it is looked up first;
    // `g_source_remove` would complain about an unknown id. It has to go before the loop runs
    // again below, or late commands would be handled during the teardown.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, input))
        g_source_destroy(source);

    bool released = false;
    player->release([&released] { released = true; });
    player.reset();
    // The release reports back through a callback, so the loop is run again for it, for at most 10
    // seconds.
    host.loop->runUntil([&] { return released; }, 10.0);
    platform::av::GstMediaBackend::waitForTeardowns(5.0);
    host.windowHost->close();
    // Taken down roughly in reverse of the setup: the window host before the window it was created
    // from, and the services and libcurl after everything that may use them.
    host.windowHost.reset();
    host.container.reset();
    root.reset();
    host.window.reset();
    platform::ui::Application::shared().reset();
    ZelPlatformServices::uninstall();
    curl_global_cleanup();
    return released ? 0 : 1;
}

} // namespace zel::bench::WindowBenchHost
