// zelplayer-demo: plays a generated HLS stream through the whole component on the real
// platform (GLib loop, libcurl, GStreamer, the views in a window where a display exists,
// headless otherwise) and prints what happens.
#include "../WindowProgramDefaults.hpp"
#include "DemoServer.hpp"
#include "DemoTouches.hpp"
#include "PlayerWindowLink.hpp"
#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/media/AdTestMedia.hpp"
#include "zel/testing/media/HlsAesTestMedia.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace zel;

namespace {

struct Options {
    std::string config;
    double seconds = 60;
    bool quiet = false;
    /// No window even where a display exists.
    bool headless = false;
    std::string snapshotDir;
    /// A receiver to hand the session to, "host:port".
    std::string cast;
};

void usage() {
    std::puts("usage: zelplayer-demo [--config PATH|URL] [--seconds N] [--quiet] [--snapshot DIR]\n"
              "                      [--cast HOST:PORT] [--headless]");
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--config" || arg == "--seconds" || arg == "--snapshot" ||
                   arg == "--cast") {
            auto v = value();
            if (!v)
                return std::nullopt;
            if (arg == "--config")
                options.config = *v;
            else if (arg == "--cast") {
                if (!platform::cast::sender::parseCastDeviceAddress(*v))
                    return std::nullopt;
                options.cast = *v;
            } else if (arg == "--snapshot")
                options.snapshotDir = *v;
            else {
                char* end = nullptr;
                options.seconds = std::strtod(v->c_str(), &end);
                if (end == v->c_str() || options.seconds <= 0)
                    return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Prints, and drives the demo's little script once playback runs.
class Demo : public ZelPlayerObserver,
             public ZelMediaSessionObserver,
             public std::enable_shared_from_this<Demo> {
public:
    Demo(Options options, std::shared_ptr<platform::GLibRunLoop> loop,
         platform::ui::WindowPtr window)
        : options_(std::move(options)), loop_(std::move(loop)), window_(window),
          touches_(std::move(window)) {}

    void attach(std::shared_ptr<ZelPlayer> player) { player_ = std::move(player); }
    int exitCode() const { return exitCode_; }

    void zelPlayerDidChangeState(ZelPlayer&, const ZelPlayerState& state) override {
        say("player " + toString(state));
    }
    // The script runs once the content itself plays, after a pre-roll when there is one.
    void willPlay(ZelMediaSession&) override {
        if (!scripted_)
            startScript();
    }
    void mediaSessionDidStartAdSlot(ZelMediaSession&,
                                    const std::vector<ZelAdvertisementItem>& items) override {
        say("ad slot start" + ids(items));
        if (!adSnapshot_) {
            adSnapshot_ = true;
            // A second in, the ad's picture is on screen.
            auto self = shared_from_this();
            after(1.0, [self] { self->snapshot("ad"); });
        }
    }
    void mediaSessionDidEndAdSlot(ZelMediaSession&,
                                  const std::vector<ZelAdvertisementItem>& items) override {
        say("ad slot end" + ids(items));
    }
    void
    zelPlayerInitializesMediaSession(ZelPlayer&,
                                     const std::shared_ptr<ZelMediaSession>& session) override {
        session->add(shared_from_this());
    }
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& error) override {
        std::printf("error %lld: %s\n", static_cast<long long>(error.code()),
                    error.localizedDescription().c_str());
        snapshot("error");
        finish(1);
    }
    void didChangeState(ZelMediaSession& session, const ZelMediaSessionState& state) override {
        say("session " + describe(state));
        // A session that stops on an error (a failed heartbeat suspends it) ends the demo as
        // a failure, printed even when quiet: a host's script must see it in the exit code.
        const ZelError* failure = nullptr;
        if (auto* suspended = state.asSuspended(); suspended && suspended->error)
            failure = &*suspended->error;
        else if (auto* error = state.asError())
            failure = &error->error;
        if (failure) {
            std::printf("session %s with error %lld: %s\n", toString(state),
                        static_cast<long long>(failure->code()),
                        failure->localizedDescription().c_str());
            snapshot("error");
            finish(1);
            return;
        }
        if (state.isCompleted() && !ended_) {
            (void)session;
            ended_ = true;
            // The endscreen fades in over half a second; the end snapshot shows it in full.
            auto self = shared_from_this();
            after(1.0, [self] {
                self->snapshot("end");
                // A cast run succeeds by its round trip alone: the local video may end first
                // when the receiver was never reached.
                self->finish(self->castIncomplete() ? 1 : 0);
            });
        }
    }
    void durationChanged(ZelMediaSession& session) override {
        say("duration " + seconds(session.streamData()->duration()));
    }
    void positionChanged(ZelMediaSession& session) override {
        auto position = session.streamData()->positionSeconds();
        if (static_cast<int>(position) != lastSecond_) {
            lastSecond_ = static_cast<int>(position);
            say("position " + seconds(position));
        }
    }
    void availableAudioTracks(ZelMediaSession&,
                              const std::vector<ZelMediaAudioTrack>& tracks) override {
        std::string line = "audio tracks";
        for (const auto& track : tracks)
            line += " " + track.displayName + (track.isSelected ? "*" : "");
        say(line);
    }

private:
    // The viewer's script, by touch alone: every step finds its control on screen and taps
    // it, as a finger would. The video is 20 s long, so the steps keep to its first half.
    void startScript() {
        scripted_ = true;
        auto self = shared_from_this();
        if (!options_.cast.empty()) {
            after(2.0, [self] { self->castScript(); });
            return;
        }
        // A second in, the picture has faded in and shows a frame under the controls.
        after(1.0, [self] { self->snapshot("playing"); });
        // Five seconds without a touch hide the controls (a third of a second's fade).
        after(5.6, [self] { self->snapshot("controls-faded"); });
        after(6.0,
              [self] { self->touch("tap to show the controls", self->touches_.tapEmptySpot()); });
        after(6.5, [self] {
            self->touch("tap pause", self->touches_.tap(self->touches_.buttonShowing("pause")));
        });
        after(7.0, [self] { self->snapshot("paused"); });
        after(8.0, [self] {
            self->touch("tap play", self->touches_.tap(self->touches_.buttonShowing("play")));
        });
        after(8.5, [self] {
            self->touch("tap settings",
                        self->touches_.tap(self->touches_.buttonShowing("settings")));
        });
        // The overlay opens once the controls have faded, and slides in.
        after(9.5, [self] { self->snapshot("settings"); });
        after(10.0, [self] {
            self->touch("tap the other audio track", self->touches_.tapOtherAudioTrack());
        });
        after(10.5, [self] {
            if (!self->player_)
                return;
            std::string line = "audio now";
            for (const auto& track : self->player_->audioTracks())
                line += " " + track.displayName + (track.isSelected ? "*" : "");
            self->say(line);
        });
        after(11.0, [self] { self->touch("tap close", self->touches_.tapOverlayClose()); });
        // A tap beside the controls hides them; the seek areas lie under them.
        after(12.0,
              [self] { self->touch("tap to hide the controls", self->touches_.tapEmptySpot()); });
        after(12.6, [self] {
            self->touch("double tap on the back seek area", self->touches_.tapBackSeekArea());
        });
        after(12.72, [self] { self->touches_.tapBackSeekArea(); });
        after(14.0,
              [self] { self->touch("tap to show the controls", self->touches_.tapEmptySpot()); });
        // Late in the script: the jump crosses the mid-roll's place.
        after(14.5, [self] { self->touch("scrub to 3/4", self->touches_.scrub(0.75)); });
    }

    void touch(const std::string& what, bool found) {
        say(found ? what : what + ": not on screen");
    }

    // MARK: The cast road

    static std::shared_ptr<platform::cast::RemoteMediaClient> castClient() {
        auto context = platform::cast::CastContext::sharedInstance();
        auto session = context ? context->sessionManager().currentCastSession() : nullptr;
        return session ? session->remoteMediaClient() : nullptr;
    }

    static bool receiverIs(platform::cast::MediaPlayerState state) {
        auto client = castClient();
        return client && client->mediaStatus() && client->mediaStatus()->playerState == state;
    }

    /// Runs `then` once `done` holds; gives up (and fails the demo) after `seconds`.
    void waitFor(std::string what, std::function<bool()> done, double seconds,
                 std::function<void()> then) {
        if (finished_)
            return;
        if (done()) {
            then();
            return;
        }
        if (seconds <= 0) {
            say("cast: gave up waiting for " + what);
            finish(1);
            return;
        }
        auto self = shared_from_this();
        after(0.25, [self, what, done, seconds, then] {
            self->waitFor(what, done, seconds - 0.25, then);
        });
    }

    /// A cast run whose round trip has not completed (yet).
    bool castIncomplete() const {
        if (options_.cast.empty() || castDone_)
            return false;
        std::printf("cast: the round trip did not complete\n");
        return true;
    }

    /// Ends the run as soon as the cast session cannot start or ends before the hand-back.
    class CastWatch : public platform::cast::SessionManagerListener {
    public:
        explicit CastWatch(std::weak_ptr<Demo> demo) : demo_(std::move(demo)) {}
        void sessionManagerDidFailToStartSession(platform::cast::SessionManager&,
                                                 const std::shared_ptr<platform::cast::Session>&,
                                                 const platform::cast::CastError& error) override {
            failed("the session did not start: " + error.message);
        }
        void sessionManagerDidEndSession(
            platform::cast::SessionManager&, const std::shared_ptr<platform::cast::Session>&,
            const std::optional<platform::cast::CastError>& error) override {
            if (auto demo = demo_.lock(); demo && !demo->handingBack_)
                failed("the session ended early" + (error ? ": " + error->message : ""));
        }

    private:
        void failed(const std::string& why) {
            if (auto demo = demo_.lock()) {
                std::printf("cast: %s\n", why.c_str());
                demo->finish(1);
            }
        }
        std::weak_ptr<Demo> demo_;
    };

    void castScript() {
        auto context = platform::cast::CastContext::sharedInstance();
        auto device = context ? context->discoveryManager().device(std::size_t{0}) : nullptr;
        say("cast: handing over to " + options_.cast);
        // The tracks the device plays; the receiver gets the choice among them.
        tracksBeforeCast_ = player_->audioTracks();
        if (context) {
            castWatch_ = std::make_shared<CastWatch>(weak_from_this());
            context->sessionManager().addListener(castWatch_);
        }
        if (!device || !ZelChromeCastConnection::make()->connectWith(device)) {
            say("cast: no receiver to hand over to");
            finish(1);
            return;
        }
        auto self = shared_from_this();
        using platform::cast::MediaPlayerState;
        // The receiver has the stream once it reports a media session for it.
        waitFor(
            "the receiver to load the stream",
            [] {
                auto client = castClient();
                return client && client->mediaStatus() &&
                       client->mediaStatus()->mediaSessionID != 0;
            },
            20,
            [self] {
                self->say("cast: the receiver has the stream");
                self->say("cast: pause");
                self->player_->pause();
                self->waitFor(
                    "the receiver to pause", [] { return receiverIs(MediaPlayerState::paused); },
                    10, [self] { self->castCommands(); });
            });
    }

    void castCommands() {
        auto self = shared_from_this();
        say("cast: seek +5 s");
        player_->seekBy(5.0);
        after(1.0, [self] {
            auto tracks = self->player_->audioTracks();
            if (tracks.size() < 2)
                tracks = self->tracksBeforeCast_;
            if (!tracks.empty()) {
                self->say("cast: audio " + tracks.back().displayName);
                self->player_->selectAudioTrack(tracks.back());
            } else {
                self->say("cast: the stream offers no audio track to choose");
            }
            self->after(1.0, [self] { self->castBack(); });
        });
    }

    void castBack() {
        say("cast: handing back");
        handingBack_ = true;
        auto context = platform::cast::CastContext::sharedInstance();
        if (!context || !context->sessionManager().endSession()) {
            say("cast: the cast session went early");
            finish(1);
            return;
        }
        auto self = shared_from_this();
        waitFor(
            "the session to come back",
            [] {
                auto context = platform::cast::CastContext::sharedInstance();
                return context && !context->sessionManager().currentSession();
            },
            10,
            [self] {
                self->say("cast: back on this device");
                self->castDone_ = true;
                self->after(2.0, [self] { self->finish(0); });
            });
    }

    /// Runs `block` after `delay` unless the run has finished by then: nothing of the script
    /// happens once the player is on its way out.
    void after(double delay, std::function<void()> block) {
        std::weak_ptr<Demo> weak = weak_from_this();
        loop_->postAfter(delay, [weak, block = std::move(block)] {
            if (auto self = weak.lock(); self && !self->finished_)
                block();
        });
    }

    void snapshot(const std::string& moment) {
        if (options_.snapshotDir.empty() || !window_)
            return;
        std::filesystem::create_directories(options_.snapshotDir);
        auto path = (std::filesystem::path(options_.snapshotDir) / (moment + ".png")).string();
        if (platform::ui::renderToPng(*window_, path, 2.0))
            say("snapshot " + path);
    }

    void finish(int code) {
        if (finished_)
            return;
        finished_ = true;
        exitCode_ = code;
        endCast([self = shared_from_this()] { self->releasePlayer(); });
    }

    /// Ends a cast session that still runs and lets the loop run until its connection has
    /// closed: the receiver hears the sender close both virtual connections, and its pings are
    /// answered until then. Bounded: `then` runs after 5 s at the latest.
    void endCast(std::function<void()> then) {
        auto context = platform::cast::CastContext::sharedInstance();
        if (!context || !context->sessionManager().currentSession()) {
            then();
            return;
        }
        // The end is the demo's own: the watch must not report it as a failure.
        context->sessionManager().removeListener(castWatch_.get());
        context->sessionManager().endSession();
        waitForCastClosed(5.0, std::move(then));
    }

    void waitForCastClosed(double seconds, std::function<void()> then) {
        auto context = platform::cast::CastContext::sharedInstance();
        const bool closed = (!context || !context->sessionManager().currentSession()) &&
                            platform::cast::sender::CastSocket::pendingOperations() == 0;
        if (closed || seconds <= 0) {
            then();
            return;
        }
        loop_->postAfter(0.05, [self = shared_from_this(), seconds, then = std::move(then)] {
            self->waitForCastClosed(seconds - 0.05, then);
        });
    }

    void releasePlayer() {
        const int code = exitCode_;
        auto player = player_;
        auto loop = loop_;
        if (!player) {
            loop->quit();
            return;
        }
        player->release([loop, code] {
            std::printf("released (exit %d)\n", code);
            std::fflush(stdout);
            loop->quit();
        });
    }

    void say(const std::string& line) const {
        if (!options_.quiet)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    static std::string describe(const ZelMediaSessionState& state) {
        if (auto* active = state.asActive())
            return std::string("active(") + toString(active->state) + ")";
        return toString(state);
    }

    static std::string ids(const std::vector<ZelAdvertisementItem>& items) {
        std::string text;
        for (const auto& item : items)
            text += " " + item.id;
        return text;
    }

    static std::string seconds(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f s", value);
        return text;
    }

    friend int runDemo(Options options);
    Options options_;
    std::shared_ptr<platform::GLibRunLoop> loop_;
    platform::ui::WindowPtr window_;
    demo::DemoTouches touches_;
    std::shared_ptr<ZelPlayer> player_;
    int lastSecond_ = -1;
    bool scripted_ = false;
    bool ended_ = false;
    bool adSnapshot_ = false;
    bool finished_ = false;
    bool castDone_ = false;
    bool handingBack_ = false;
    std::shared_ptr<CastWatch> castWatch_;
    std::vector<ZelMediaAudioTrack> tracksBeforeCast_;
    int exitCode_ = 0;

public:
    /// The viewer closed the demo's window.
    void windowClosed() {
        say("window closed");
        finish(castIncomplete() ? 1 : 0);
    }
    void timeUp() {
        say("stopping after the time given");
        // The cast road is the point of a cast run: not finishing it in time is a failure.
        finish(castIncomplete() ? 1 : 0);
    }
    void release() { player_.reset(); }
};

int runDemo(Options options) {
    // A display shows the road in a window (on the GLib context GTK dispatches on).
    bool windowed = !options.headless && platform::ui::gtk::WindowHost::initialize();
    auto loop = windowed ? platform::ui::gtk::WindowHost::createMainLoop()
                         : platform::GLibRunLoop::create();
    platform::LogSink::setShared(std::make_shared<platform::MemoryLogSink>());
    // The services players run on; the HTTP loader and the ads backend are the defaults.
    ZelPlatformServices services;
    services.mainLoop = loop;
    // Heard through the system's output; where there is none (CI), it plays on silently and
    // says so once in the log.
    services.mediaBackend = platform::av::GstMediaBackend::create();
    if (!options.cast.empty()) {
        // The receiver is the one named; no network browsing for others.
        platform::cast::sender::CastSenderSettings settings;
        settings.multicastDiscovery = false;
        auto castLibrary = std::make_shared<platform::cast::sender::CastSenderLibrary>(settings);
        castLibrary->setStaticDevices({options.cast + ",Receiver"});
        services.castLibrary = castLibrary;
    }
    ZelPlatformServices::install(std::move(services));

    std::unique_ptr<zel::demo::DemoServer> server;
    std::shared_ptr<ZelPlayerConfigConvertible> source;
    if (options.config.empty()) {
        const auto& media = zel::test::HlsTestMedia::folder();
        server = std::make_unique<zel::demo::DemoServer>(
            media, zel::test::HlsAesTestMedia::folder(), zel::test::AdTestMedia::folder(),
            readFile(std::filesystem::path(ZEL_EXAMPLES_DIR) / "sample-config.json"));
        source = ZelPlayerConfigConvertible::fromString(server->baseUrl() + "/config.json");
    } else if (options.config.find("://") != std::string::npos) {
        source = ZelPlayerConfigConvertible::fromString(options.config);
    } else {
        source = ZelPlayerConfigConvertible::fromString(
            "file://" + std::filesystem::absolute(options.config).string());
    }

    auto root = platform::ui::ViewController::create();
    auto window = platform::ui::Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto container = platform::ui::View::create();
    container->setFrame({0, 44, 375, 211});
    root->view()->addSubview(container);

    auto demo = std::make_shared<Demo>(options, loop, window);
    // The host completes the DRM settings with the viewer's authorization for the key service.
    struct KeyAuthorization : ZelPlayerConfigDelegate {
        std::shared_ptr<ZelPlayerConfig>
        playerConfig(ZelPlayer&, std::shared_ptr<ZelPlayerConfig> config) override {
            if (auto drm = config ? config->drm() : nullptr)
                drm->customData.insert_or_assign(
                    "authorization", std::string(zel::demo::DemoServer::viewerAuthorization));
            return config;
        }
    };
    ZelPlayer::setup(ZelPlayerSetup(), {});
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        source, ZelPlayer::ModeSettings::Inline(true, container, window),
        ZelPlayerRotation::create());
    demo->attach(player);
    player->setConfigDelegate(std::make_shared<KeyAuthorization>());
    player->add(demo);
    // The window is the phone's screen the headless road draws its snapshots of.
    std::unique_ptr<platform::ui::gtk::WindowHost> host;
    std::shared_ptr<examples::PlayerWindowLink> link;
    if (windowed) {
        auto size = platform::ui::Screen::portraitSize();
        host = platform::ui::gtk::WindowHost::create(
            window, {"ZelPlayer demo", int(size.width), int(size.height)});
    }
    if (host) {
        link = examples::PlayerWindowLink::connect(player, *host);
        host->onCloseRequest = [demo] { demo->windowClosed(); };
        host->show();
    }
    player->start();
    loop->postAfter(options.seconds, [demo] { demo->timeUp(); });
    player.reset();

    loop->run();
    if (host)
        host->close();
    host.reset();
    int code = demo->exitCode();
    demo->release();
    server.reset();
    return finishPlatform(code);
}

} // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    try {
        return runDemo(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelplayer-demo: %s\n", e.what());
        return 1;
    }
}
