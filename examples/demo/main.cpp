// zelplayer-demo: plays a generated HLS stream through the whole component on the real
// platform (GLib loop, libcurl, GStreamer, the views in a window where a display exists,
// headless otherwise) and prints what happens.
#include "../WindowProgramDefaults.hpp"
#include "DemoEar.hpp"
#include "DemoServer.hpp"
#include "DemoSteps.hpp"
#include "DemoTouches.hpp"
#include "PlayerWindowLink.hpp"
#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelAdvertisement.hpp"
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

#include <algorithm>
#include <cmath>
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
    /// The player is heard through the system's output.
    void setPlaysSound(bool playsSound) { playsSound_ = playsSound; }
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
        adPlaying_ = true;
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
        adPlaying_ = false;
        if (!items.empty() && items.front().slotType == ZelAdSlotType::inVideo)
            midrollEnded_ = true;
    }
    void
    zelPlayerInitializesMediaSession(ZelPlayer&,
                                     const std::shared_ptr<ZelMediaSession>& session) override {
        session->add(shared_from_this());
        session_ = session;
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
            if (scriptUnfinished("the video ended first"))
                return;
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
    // it, as a finger would, once the player shows it is time to, and checks that the tap took
    // effect before the next. The taps wait for the mid-roll to be over: during an ad the
    // content's controls do nothing.
    void startScript() {
        scripted_ = true;
        auto self = shared_from_this();
        if (!options_.cast.empty()) {
            after(2.0, [self] { self->castScript(); });
            return;
        }
        // A second in, the picture has faded in and shows a frame under the controls.
        after(1.0, [self] { self->snapshot("playing"); });
        std::weak_ptr<Demo> weak = self;
        steps_ = demo::DemoSteps::create(
            loop_,
            [weak](const std::string& line) {
                if (auto s = weak.lock())
                    s->say(line);
            },
            [weak](const std::string& failure) {
                if (auto s = weak.lock()) {
                    std::printf("%s\n", failure.c_str());
                    s->snapshot("error");
                    s->finish(1);
                }
            },
            [weak] {
                if (auto s = weak.lock())
                    s->say("script done");
            });
        addSteps(*steps_);
        steps_->start();
    }

    void addSteps(demo::DemoSteps& steps) {
        using Step = demo::DemoSteps::Step;
        // The steps are the demo's own and go with it: holding it would keep both for ever.
        Demo* self = this;
        auto& t = touches_;
        if (midrollAhead())
            steps.add({.name = "the mid-roll to end",
                       .ready = [self] { return self->midrollEnded_; },
                       .seconds = 40});
        steps.add({.name = "the content to play on",
                   .ready = [self] { return self->contentPlays(); },
                   .seconds = 10});
        // The back seek first: a mid-roll that started late (its ad loads while the content
        // plays on) may leave little content before the end, and the seek gives the steps
        // after it time to play. A tap beside the controls hides them; the seek areas lie
        // under them.
        steps.add({.name = "tap to hide the controls",
                   .act = [&t] { return !t.controlsShown() || t.tapEmptySpot(); },
                   .tookEffect = [&t] { return !t.controlsShown(); },
                   .noEffect = "the controls did not hide"});
        steps.add({.name = "double tap on the back seek area",
                   .act =
                       [self, &t] {
                           self->markPosition();
                           const bool found = t.tapBackSeekArea();
                           self->after(0.12, [demo = self->shared_from_this()] {
                               demo->touches_.tapBackSeekArea();
                           });
                           return found;
                       },
                   .tookEffect = [self] { return self->movedBack(); },
                   .noEffect = "the position did not move back"});
        // The seek pauses the content until it landed.
        steps.add({.name = "the content to play on after the seek",
                   .act =
                       [self] {
                           self->markPosition();
                           return true;
                       },
                   .tookEffect = [self] { return self->contentPlays(); },
                   .noEffect = "the video did not play on after the seek"});
        auto showControls = [self, &t] {
            return Step{.name = "tap to show the controls",
                        .ready = [self] { return !self->adPlaying_; },
                        .act = [&t] { return t.controlsShown() || t.tapEmptySpot(); },
                        .tookEffect = [&t] { return t.controlsShown(); },
                        .noEffect = "the controls did not show"};
        };
        steps.add(showControls());
        steps.add({.name = "tap pause",
                   .act =
                       [self, &t] {
                           self->markPosition();
                           return t.tap(t.buttonShowing("pause"));
                       },
                   .tookEffect = [self] { return self->pausedAndStill(); },
                   .noEffect = "the video did not pause"});
        steps.add({.name = "tap play",
                   .ready =
                       [self] {
                           self->snapshot("paused");
                           return true;
                       },
                   .act =
                       [self, &t] {
                           self->markPosition();
                           return t.tap(t.buttonShowing("play"));
                       },
                   .tookEffect = [self] { return self->contentPlays(); },
                   .noEffect = "the video did not resume"});
        if (audioTracks().size() >= 2) {
            steps.add(showControls());
            steps.add({.name = "tap settings",
                       .act = [&t] { return t.tap(t.buttonShowing("settings")); },
                       .tookEffect = [&t] { return t.settingsOverlayShown(); },
                       .noEffect = "the settings did not open"});
            steps.add({.name = "tap the other audio track",
                       .ready =
                           [self] {
                               self->snapshot("settings");
                               return true;
                           },
                       .act =
                           [self, &t] {
                               self->trackBefore_ = self->selectedTrack();
                               if (self->ear_)
                                   self->ear_->start();
                               self->earStartedAt_ = self->loop_->now();
                               return t.tapOtherAudioTrack();
                           },
                       .tookEffect =
                           [self] {
                               const auto now = self->selectedTrack();
                               return !now.empty() && now != self->trackBefore_;
                           },
                       .noEffect = "the other audio track was not selected"});
            if (listensForGerman())
                steps.add({.name = "the German track to be heard", .ready = [self] {
                               if (self->ear_->seconds() >= 0.5) {
                                   if (!self->ear_->hears(880.0, {440.0}))
                                       return false;
                                   self->say("German heard at 880 Hz");
                                   return true;
                               }
                               // A recorder that records nothing has no server to ask.
                               if (self->loop_->now() - self->earStartedAt_ < 2.0)
                                   return false;
                               self->say("the output could not be listened to: the switch "
                                         "is checked by its selection");
                               return true;
                           }});
            steps.add({.name = "tap close",
                       .ready =
                           [self] {
                               self->say(self->audioLine("audio now"));
                               return true;
                           },
                       .act = [&t] { return t.tapOverlayClose(); },
                       .tookEffect = [&t] { return !t.settingsOverlayShown(); },
                       .noEffect = "the settings did not close"});
        } else {
            say("the stream offers one audio track: no switch");
        }
        steps.add(showControls());
        // The jump crosses the mid-roll's place: its slot was played and does not come again.
        steps.add({.name = "scrub to 3/4",
                   .act = [&t] { return t.scrub(0.75); },
                   .tookEffect = [self] { return self->near(0.75); },
                   .noEffect = "the position is not near 3/4"});
    }

    // MARK: What the steps look at

    /// The sample's stream is heard where the system has an output: English at 440 Hz, German
    /// at 880 Hz. The demo listens to that output to hear the switch.
    bool listensForGerman() {
        if (!playsSound_ || !options_.config.empty())
            return false;
        ear_ = std::make_unique<demo::DemoEar>();
        if (ear_->start()) {
            ear_->stop();
            return true;
        }
        ear_.reset();
        say("the output cannot be listened to (parec): the switch is checked by its selection");
        return false;
    }

    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const {
        auto session = session_.lock();
        return session ? session->streamData() : nullptr;
    }
    bool midrollAhead() const {
        auto config = player_ ? player_->config() : nullptr;
        auto advertisement = config ? config->advertisement() : nullptr;
        if (!advertisement || !advertisement->enabled)
            return false;
        return std::any_of(advertisement->adItems.begin(), advertisement->adItems.end(),
                           [](const ZelAdvertisementItem& item) {
                               return item.slotType == ZelAdSlotType::inVideo;
                           });
    }
    double position() const {
        auto data = streamData();
        return data ? data->positionSeconds() : 0.0;
    }
    void markPosition() {
        marked_ = position();
        stillSince_.reset();
    }
    /// Playing, and past where the last step began.
    bool contentPlays() const {
        auto data = streamData();
        return !adPlaying_ && data && data->isVideoPlaying() && position() > marked_ + 0.3;
    }
    /// Paused, with the position standing still for half a second; the pause at the end of
    /// the video and an ad's are not the viewer's.
    bool pausedAndStill() {
        auto data = streamData();
        if (!data || data->isVideoPlaying() || data->isVideoAtEnd() || adPlaying_ || ended_) {
            stillSince_.reset();
            return false;
        }
        const double at = position(), now = loop_->now();
        if (!stillSince_ || std::abs(stillSince_->second - at) > 0.05)
            stillSince_ = {now, at};
        return now - stillSince_->first >= 0.5;
    }
    bool movedBack() const { return position() < marked_ - 1.0; }
    bool near(double fraction) const {
        auto data = streamData();
        if (!data || !(data->duration() > 0))
            return false;
        const double at = position() / data->duration();
        return at > fraction - 0.05 && at < fraction + 0.1;
    }
    std::vector<ZelMediaAudioTrack> audioTracks() const {
        return player_ ? player_->audioTracks() : std::vector<ZelMediaAudioTrack>{};
    }
    std::string selectedTrack() const {
        for (const auto& track : audioTracks())
            if (track.isSelected)
                return track.displayName;
        return "";
    }
    std::string audioLine(std::string line) const {
        for (const auto& track : audioTracks())
            line += " " + track.displayName + (track.isSelected ? "*" : "");
        return line;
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
        ear_.reset();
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
    bool playsSound_ = false;
    std::unique_ptr<demo::DemoEar> ear_;
    double earStartedAt_ = 0;
    std::weak_ptr<ZelMediaSession> session_;
    std::shared_ptr<demo::DemoSteps> steps_;
    bool adPlaying_ = false;
    bool midrollEnded_ = false;
    double marked_ = 0;
    std::optional<std::pair<double, double>> stillSince_;
    std::string trackBefore_;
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
        if (steps_)
            steps_->cancel();
        finish(castIncomplete() ? 1 : 0);
    }
    void timeUp() {
        say("stopping after the time given");
        // The script and the cast road are the point of a run: not finishing them in time is
        // a failure. What follows the script (the end of a long video) may be cut short.
        if (scriptUnfinished("the time given ended first"))
            return;
        finish(castIncomplete() ? 1 : 0);
    }
    /// A run that ends while a step of the script is under way fails, naming the step.
    bool scriptUnfinished(const std::string& why) {
        auto step = steps_ ? steps_->current() : std::nullopt;
        if (!step || finished_)
            return false;
        steps_->cancel();
        std::printf("step failed: %s: %s\n", step->c_str(), why.c_str());
        snapshot("error");
        finish(1);
        return true;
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
    auto backend = platform::av::GstMediaBackend::create();
    const bool playsSound = backend->playsSound();
    services.mediaBackend = std::move(backend);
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
    demo->setPlaysSound(playsSound);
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
