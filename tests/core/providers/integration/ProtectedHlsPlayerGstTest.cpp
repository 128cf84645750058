/*
 * Runs the complete player against a loopback server that offers both an encrypted HLS stream and
 * the key service for it. ProtectedPlayback sets up the routes, the window and the player; a test
 * starts playback, waits until the StateLog has seen what it needs and then reads the requests the
 * server recorded. The key takes three steps, certificate, token and licence. The tests follow
 * this exchange to playback, to an error for each broken step they arrange, and to an early end
 * when the player is released.
 */
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/PercentEncoding.hpp"
#include "zel/platform/net/HttpLoader.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/media/ClearKeyService.hpp"
#include "zel/testing/media/HlsAesTestMedia.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace zel;

namespace {

// Given both to the key service and to the player's custom data; the token request has to carry it
// unchanged.
constexpr const char* viewer = "Bearer viewer-4711";
// Holds characters that matter in a query: '+' travels as %2B and '=' as %3D, while '/' stays as
// it is.
constexpr const char* drmToken = "tok/4711+=";

class StateLog : public ZelPlayerObserver {
public:
    std::vector<std::string> states;
    std::optional<ZelError> failure;
    bool active = false;
    void zelPlayerDidChangeState(ZelPlayer&, const ZelPlayerState& state) override {
        states.push_back(toString(state));
        // Once set, the flag stays set, so a test can still see an active session that ended
        // before the check.
        active = active || state.isActiveMediaSession();
    }
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& error) override { failure = error; }
};

// Splits the query at '&' and takes the first item that starts with the name and its '='. With
// name "token", the item "token=tok/4711%2B%3D" is cut after six characters and decoded to
// "tok/4711+=". A missing name and a value that cannot be decoded both give an empty string.
std::string queryValue(const std::string& query, const std::string& name) {
    std::istringstream items(query);
    std::string item;
    while (std::getline(items, item, '&'))
        if (item.rfind(name + "=", 0) == 0)
            return platform::percentDecode(item.substr(name.size() + 1)).value_or("");
    return {};
}

test::ScriptedReply replyOf(const test::ClearKeyService::Reply& reply) {
    return test::ScriptedReply::withStatus(reply.status, reply.body,
                                           {{"Content-Type", reply.contentType}});
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Holds the server's answers until opened; opens by itself when the test ends.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate covers a release that came before the wait as well as spurious wake-ups.
        // After 20 seconds the handler goes on even if nobody has opened the gate.
        opened.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
    }
    void release() {
        std::lock_guard lock(mutex);
        // Set under the mutex, so that a waiter cannot miss the change between testing the flag
        // and going to sleep.
        open = true;
        opened.notify_all();
    }
};

/// The installed loader, counting the player's requests whose reply has not been handled yet.
class InFlightCountingLoader : public platform::HttpLoader {
public:
    explicit InFlightCountingLoader(std::shared_ptr<platform::HttpLoader> inner)
        : inner_(std::move(inner)) {}
    void send(platform::HttpRequest request, Completion completion) override {
        // Counted before the request is handed on, so that a completion running at once cannot
        // take the number below zero.
        ++*inFlight_;
        inner_->send(std::move(request),
                     [inFlight = inFlight_, completion = std::move(completion)](auto reply) {
                         // Lowered before the completion is called: a follow-up request sent from
                         // inside it counts for itself, taking the number from 1 to 0 and back to
                         // 1.
                         --*inFlight;
                         completion(std::move(reply));
                     });
    }
    int inFlight() const { return *inFlight_; }

private:
    std::shared_ptr<platform::HttpLoader> inner_;
    // Shared with the pending completions, each of which holds its own pointer and can therefore
    // still count down after this loader is gone. Atomic, so that the count also holds when
    // replies arrive on another thread.
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

/// The whole player on the real pipeline, a protected stream and its key service on loopback.
struct ProtectedPlayback {
    // Sets the key service's routes before a player exists, then builds the window and the
    // container the player is placed in. The handlers capture this, so the object must not be
    // copied or moved.
    ProtectedPlayback() {
        server.handle("GET", "/drm/certificate",
                      [this](const test::RecordedRequest&) { return replyOf(keys.certificate()); });
        server.handle("POST", "/drm/token", [this](const test::RecordedRequest& request) {
            return replyOf(keys.token(request.header("authorization")));
        });
        server.handle("POST", "/drm/license", [this](const test::RecordedRequest& request) {
            // The key service gets the token decoded; the escaped form is only how it travels in
            // the query.
            return replyOf(keys.licence(queryValue(request.query, "token"), request.body));
        });
        // The application object is shared by the whole process, so it is reset before the window
        // is made and again in the destructor.
        platform::ui::Application::shared().reset();
        root = platform::ui::ViewController::create();
        window = platform::ui::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        container = platform::ui::View::create();
        container->setFrame({0, 0, 375, 211});
        root->view()->addSubview(container);
    }

    ~ProtectedPlayback() {
        // The player goes first, while the platform still runs, because its release reports
        // through a callback that waitUntil has to wait for. A test that has already released and
        // dropped its player leaves null here, and this step is skipped.
        if (player) {
            bool released = false;
            player->release([&] { released = true; });
            EXPECT_TRUE(gst.waitUntil([&] { return released; }, 5));
            player.reset();
        }
        gst.stop();
        platform::HttpLoader::setShared(nullptr);
        platform::ui::Application::shared().reset();
    }

    std::shared_ptr<ZelDRM> drm(const std::string& keyServer) const {
        auto settings = std::make_shared<ZelDRM>();
        settings->enabled = true;
        settings->provider = "verimatrix";
        settings->tokenUrl = platform::Url::parse(keyServer + "/drm/token");
        settings->certificate = platform::Url::parse(keyServer + "/drm/certificate");
        // Ends in an open "token=", behind which the player puts the escaped token.
        settings->licenseAcquisitionUrl = platform::Url::parse(keyServer + "/drm/license?token=");
        // The tests expect this entry again as the authorization header of the token request.
        settings->customData.emplace("authorization", std::string(viewer));
        return settings;
    }

    /// Plays `path` of the media server with the key service at `keyServer`.
    void play(const std::string& path, std::optional<std::string> keyServer = std::nullopt) {
        auto config = ZelPlayerConfig::create(server.url(path));
        // Without a separate key server the media server answers for the keys too, through the
        // routes set in the constructor.
        config->setDrm(drm(keyServer.value_or(server.baseUrl())));
        config->playbackOptions()->autoplay = true;
        config->status()->isLive = true;
        player = ZelPlayerBuilder::shared().createInlinePlayer(
            config, ZelPlayer::ModeSettings::Inline(true, container, window),
            ZelPlayerRotation::create());
        // Added before start, so that the first states and an early failure are not missed.
        player->add(log);
        player->start();
    }

    // True means that either an active session or a failure was seen, so the caller has to check
    // which. False means that neither came within 40 seconds.
    bool waitForOutcome() {
        return gst.waitUntil([&] { return log->active || log->failure; }, 40);
    }

    // Made before the servers that answer with it, so that it goes only once they have stopped.
    test::ClearKeyService keys{test::HlsAesTestMedia::key(), viewer, drmToken};
    test::GstTestPlatform gst{test::HlsAesTestMedia::folder()};
    // Bound to the server reached through gst, so it must be declared after gst: members are
    // initialised in the order of their declaration.
    test::LoopbackServer& server = *gst.server;
    std::shared_ptr<platform::ui::ViewController> root;
    platform::ui::WindowPtr window;
    std::shared_ptr<platform::ui::View> container;
    std::shared_ptr<StateLog> log = std::make_shared<StateLog>();
    std::shared_ptr<ZelPlayer> player;
};

} // namespace

// The key service answers with the key set wrapped in "ckc", or with the key set itself.
TEST(ProtectedHlsOverGstreamer, PlaysWithTheKeyFromTheKeyService) {
    for (const bool bare : {false, true}) {
        SCOPED_TRACE(bare ? "bare key set" : "ckc");
        // A new server and player for each form of reply, so that the request counts below start
        // from zero.
        ProtectedPlayback t;
        t.keys.bareKeySet = bare;
        auto& log = t.log;
        auto& server = t.server;
        auto& gst = t.gst;
        t.play("/aes/index.m3u8");
        ASSERT_TRUE(t.waitForOutcome()) << ::testing::PrintToString(log->states);
        ASSERT_FALSE(log->failure)
            << log->failure->code() << " " << log->failure->technicalDescription().value_or("");
        ASSERT_TRUE(log->active);
        auto session = ZelPlayerTestPeer::mediaSession(*t.player);
        ASSERT_TRUE(session);
        // An active session alone does not show that media is flowing; a position beyond two
        // seconds does.
        EXPECT_TRUE(
            gst.waitUntil([&] { return session->streamData()->positionSeconds() > 2.0; }, 20))
            << "position " << session->streamData()->positionSeconds();
        // Asked again, because a failure may also come after the session became active.
        EXPECT_FALSE(log->failure);

        // The key came only through the provider's exchange: certificate, token with the
        // viewer's authorization, licence with the token as an escaped query item.
        const auto tokens = server.requestsTo("POST", "/drm/token");
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.front().header("authorization"), viewer);
        const auto licences = server.requestsTo("POST", "/drm/license");
        ASSERT_FALSE(licences.empty());
        EXPECT_EQ(licences.front().query, "token=tok/4711%2B%3D");
        // The demuxer asked for the key once: one exchange, although it was started before
        // the demuxer asked.
        EXPECT_EQ(server.requestsTo("GET", "/drm/certificate").size(), 1u);
        EXPECT_EQ(tokens.size(), 1u);
        EXPECT_EQ(licences.size(), 1u);
        // Segments went straight to the origin.
        EXPECT_FALSE(server.requestsTo("GET", "/aes/seg000.ts").empty());
    }
}

TEST(ProtectedHlsOverGstreamer, EveryFailedKeyRoadEndsInAnError) {
    struct Case {
        const char* name;
        // Runs once the routes are in place and before play, so it can change the key service's
        // answers or add a route.
        std::function<void(ProtectedPlayback&)> arrange;
        std::string path = "/aes/index.m3u8";
        std::optional<std::string> keyServer;
    };
    // A port nobody listens on: bound and closed again.
    const std::string unreachable = [] {
        test::LoopbackServer closed;
        return closed.baseUrl();
    }();
    const std::vector<Case> cases = {
        {"wrong key", [](auto& t) { t.keys.wrongKey = true; }, "/aes/index.m3u8", std::nullopt},
        {"licence error", [](auto& t) { t.keys.licenceError = 500; }, "/aes/index.m3u8",
         std::nullopt},
        {"unreachable key server", [](auto&) {}, "/aes/index.m3u8", unreachable},
        {"key URI of another scheme",
         [](auto& t) {
             auto playlist = readFile(test::HlsAesTestMedia::folder() / "aes" / "index.m3u8");
             playlist.replace(playlist.find("skd://"), 6, "sdk://");
             // Segments stay where they are.
             std::string absolute;
             std::istringstream lines(playlist);
             // The altered playlist is served under /other/, where a relative "seg000.ts" would
             // resolve to /other/seg000.ts. Lines that start with "seg" therefore become absolute,
             // as in /aes/seg000.ts, and each line gets back the newline that getline removed.
             for (std::string line; std::getline(lines, line);)
                 absolute += (line.rfind("seg", 0) == 0 ? "/aes/" + line : line) + "\n";
             t.server.reply("GET", "/other/index.m3u8", 200, absolute,
                            {{"Content-Type", "application/vnd.apple.mpegurl"}});
         },
         "/other/index.m3u8", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtectedPlayback t;
        c.arrange(t);
        t.play(c.path, c.keyServer);
        // Nothing may play without its key: the error comes, and no active session first.
        EXPECT_TRUE(t.gst.waitUntil([&] { return t.log->failure.has_value(); }, 40))
            << ::testing::PrintToString(t.log->states);
        ASSERT_TRUE(t.log->failure);
        // The wait above ends on a failure alone, not on a session, so one that became active
        // earlier would show up here.
        EXPECT_FALSE(t.log->active);
        // The code has to lie between 1000 and 1050, both included, whichever step of the exchange
        // failed.
        EXPECT_GE(t.log->failure->code(), 1000) << t.log->failure->localizedDescription();
        EXPECT_LE(t.log->failure->code(), 1050) << t.log->failure->localizedDescription();
    }
}

// The key's exchange starts as soon as the playlist is read. A player released before its
// demuxer came for the key ends that exchange: once the certificate comes, the key service is
// asked for nothing more, and no request of the player is left.
TEST(ProtectedHlsOverGstreamer, AReleaseBeforeTheKeyIsNeededEndsItsExchange) {
    ProtectedPlayback t;
    // Wraps the loader that is shared at this point, and has to be installed before play so that
    // the player's requests pass through the count.
    auto loader = std::make_shared<InFlightCountingLoader>(platform::HttpLoader::shared());
    platform::HttpLoader::setShared(loader);
    auto gate = std::make_shared<Gate>();
    // Declared after t and so destroyed before it: when an assertion leaves the test early,
    // handlers still waiting at the gate are let go before t stops the platform.
    struct OpenAtTheEnd {
        std::shared_ptr<Gate> gate;
        ~OpenAtTheEnd() { gate->release(); }
    } openAtTheEnd{gate};
    // Set over the constructor's certificate route, so that this answer waits at the gate.
    t.server.handle("GET", "/drm/certificate",
                    [&keys = t.keys, gate](const test::RecordedRequest&) {
                        gate->wait();
                        return replyOf(keys.certificate());
                    });
    // The demuxer asks for the key once it holds the first segment: not before the release.
    std::ifstream file(test::HlsAesTestMedia::folder() / "aes" / "seg000.ts", std::ios::binary);
    const std::string segment{std::istreambuf_iterator<char>(file), {}};
    t.server.handle("GET", "/aes/seg000.ts", [segment, gate](const test::RecordedRequest&) {
        gate->wait();
        return test::ScriptedReply::withStatus(200, segment, {{"Content-Type", "video/mp2t"}});
    });
    t.play("/aes/index.m3u8");
    // Both requests must have arrived before the release. The one for the certificate shows that
    // the exchange has begun, the one for the segment that the playlist has been read; neither has
    // its reply yet, as both handlers wait at the gate.
    ASSERT_TRUE(t.gst.waitUntil(
        [&] {
            return !t.server.requestsTo("GET", "/drm/certificate").empty() &&
                   !t.server.requestsTo("GET", "/aes/seg000.ts").empty();
        },
        20));
    bool released = false;
    t.player->release([&] { released = true; });
    ASSERT_TRUE(t.gst.waitUntil([&] { return released; }, 5));
    // With the pointer dropped, the destructor of t does not release the player a second time.
    t.player.reset();
    // Opened only now, so that the certificate reaches an exchange whose player is already gone.
    // Opened earlier, it could rightly be followed by a token request.
    gate->release();
    // Waits for the late replies to come in; without this, the empty token and licence lists below
    // might only mean that the test looked too soon.
    EXPECT_TRUE(t.gst.waitUntil([&] { return loader->inFlight() == 0; }, 10));
    EXPECT_EQ(t.server.requestsTo("GET", "/drm/certificate").size(), 1u);
    EXPECT_TRUE(t.server.requestsTo("POST", "/drm/token").empty());
    EXPECT_TRUE(t.server.requestsTo("POST", "/drm/license").empty());
    // Ending the exchange by a release must not be reported to the observer as a failure.
    EXPECT_FALSE(t.log->failure);
}
