// The network sender against the receiver emulator on 127.0.0.1: TLS, frames, the namespaces,
// and receivers that misbehave. Real I/O; the heartbeat and its limits run on loop time that
// only the test moves.
#include "zel/platform/Log.hpp"
#include "zel/platform/cast/CastChannel.hpp"
#include "zel/platform/cast/CastRequest.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/testing/cast/CastReceiverEmulator.hpp"
#include "zel/testing/platform/VirtualClockGLibLoop.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::cast;
using namespace zel::platform::cast::sender;
using zel::test::CastReceiverEmulator;

namespace {

constexpr const char* mediaNs = "urn:x-cast:com.google.cast.media";
constexpr const char* receiverNs = "urn:x-cast:com.google.cast.receiver";
constexpr const char* connectionNs = "urn:x-cast:com.google.cast.tp.connection";

class Events : public SessionManagerListener {
public:
    std::vector<std::string> log;
    std::optional<CastError> endError;
    std::optional<CastError> failError;
    void sessionManagerWillStartSession(SessionManager&, const std::shared_ptr<Session>&) override {
        log.push_back("willStart");
    }
    void sessionManagerDidStartCastSession(SessionManager&,
                                           const std::shared_ptr<CastSession>&) override {
        log.push_back("started");
    }
    void sessionManagerWillEndCastSession(SessionManager&,
                                          const std::shared_ptr<CastSession>&) override {
        log.push_back("willEnd");
    }
    void sessionManagerDidEndCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                         const std::optional<CastError>& error) override {
        log.push_back("ended");
        endError = error;
    }
    void sessionManagerDidFailToStartCastSession(SessionManager&,
                                                 const std::shared_ptr<CastSession>&,
                                                 const CastError& error) override {
        log.push_back("failed");
        failError = error;
    }
    void sessionManagerCastSessionDidReceiveDeviceVolume(SessionManager&,
                                                         const std::shared_ptr<CastSession>&,
                                                         float volume, bool muted) override {
        log.push_back("volume " + std::to_string(volume) + (muted ? " muted" : ""));
    }
    bool has(const std::string& event) const {
        return std::find(log.begin(), log.end(), event) != log.end();
    }
};

class Outcome : public CastRequestDelegate {
public:
    std::string result;
    std::optional<CastError> error;
    void requestDidComplete(CastRequest&) override { result = "complete"; }
    void requestDidFail(CastRequest&, const CastError& e) override {
        result = "fail";
        error = e;
    }
    void requestDidAbort(CastRequest&) override { result = "abort"; }
};

class Channel : public CastChannel {
public:
    using CastChannel::CastChannel;
    std::vector<std::string> received;
    void didReceiveTextMessage(const std::string& message) override { received.push_back(message); }
};

class CastSenderTest : public ::testing::Test {
protected:
    CastSenderTest() {
        loop = VirtualClockGLibLoop::create();
        RunLoop::setMain(loop);
        logs = std::make_shared<MemoryLogSink>();
        LogSink::setShared(logs);
        emulator = CastReceiverEmulator::start();
        CastSenderSettings settings;
        settings.heartbeatIntervalSeconds = 0.1;
        settings.deadConnectionSeconds = 0.6;
        settings.requestTimeoutSeconds = 3;
        settings.multicastDiscovery = false;
        library = std::make_shared<CastSenderLibrary>(settings);
        CastLibrary::setShared(library);
    }

    ~CastSenderTest() override {
        if (context && context->sessionManager().currentSession())
            context->sessionManager().endSession();
        waitUntil([&] { return !context || !context->sessionManager().currentSession(); });
        CastLibrary::setShared(nullptr);
        context.reset();
        if (emulator)
            emulator->stop();
        emulator.reset();
        // Every GIO operation returns before the loop goes, or it would outlive the test.
        EXPECT_TRUE(waitUntil([] { return CastSocket::pendingOperations() == 0; }));
        RunLoop::setMain(nullptr);
        LogSink::setShared(nullptr);
    }

    bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
        return loop->runUntil(done, seconds);
    }

    void setUp(const std::string& appID = "APP") {
        ASSERT_TRUE(emulator);
        library->setStaticDevices({emulator->address() + ",Emulated TV"});
        ASSERT_TRUE(CastContext::setSharedInstance(CastOptions{{appID}, false}));
        context = CastContext::sharedInstance();
        context->sessionManager().addListener(events);
        context->discoveryManager().startDiscovery();
        ASSERT_TRUE(waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }));
        EXPECT_EQ(context->discoveryManager().device(std::size_t{0})->friendlyName, "Emulated TV");
    }

    std::shared_ptr<CastSession> connect() {
        auto& sessions = context->sessionManager();
        EXPECT_TRUE(sessions.startSession(context->discoveryManager().device(std::size_t{0})));
        EXPECT_TRUE(waitUntil([&] { return events->has("started") || events->has("failed"); }));
        return sessions.currentCastSession();
    }

    /// Sends with a fresh delegate and waits for the outcome.
    std::shared_ptr<Outcome> await(const std::shared_ptr<CastRequest>& request) {
        auto outcome = std::make_shared<Outcome>();
        request->setDelegate(outcome);
        outcomes.push_back(outcome);
        waitUntil([&] { return !request->isInProgress(); });
        return outcome;
    }

    std::shared_ptr<VirtualClockGLibLoop> loop;
    std::shared_ptr<MemoryLogSink> logs;
    std::shared_ptr<CastReceiverEmulator> emulator;
    std::shared_ptr<CastSenderLibrary> library;
    std::shared_ptr<CastContext> context;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::vector<std::shared_ptr<Outcome>> outcomes;
};

} // namespace

TEST_F(CastSenderTest, LaunchesLoadsAndControlsTheMedia) {
    setUp("APP");
    auto session = connect();
    ASSERT_TRUE(session);
    EXPECT_EQ(events->log, (std::vector<std::string>{"willStart", "started"}));
    EXPECT_EQ(emulator->runningApplication(), "APP");
    EXPECT_EQ(emulator->typesOn(receiverNs), (std::vector<std::string>{"GET_STATUS", "LAUNCH"}));
    EXPECT_EQ(session->sessionID(), "emulated-session-1");
    EXPECT_EQ(context->castState(), CastState::connected);
    auto client = session->remoteMediaClient();
    ASSERT_TRUE(client);

    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/vod/master.m3u8");
    information.contentType = "application/x-mpegURL";
    information.streamDuration = 100;
    MediaLoadOptions options;
    options.playPosition = 40;
    options.credentials = "viewer-secret";
    EXPECT_EQ(await(client->loadMedia(information, options))->result, "complete");
    ASSERT_TRUE(emulator->media());
    EXPECT_EQ(emulator->media()->contentURL, "http://127.0.0.1:1/vod/master.m3u8");
    EXPECT_EQ(emulator->lastMedia("LOAD")->payload.find("\"credentials\":\"viewer-secret\"") !=
                  std::string::npos,
              true);
    ASSERT_TRUE(client->mediaStatus());
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::playing);
    EXPECT_EQ(client->mediaStatus()->streamPosition, 40);
    EXPECT_EQ(client->mediaStatus()->mediaInformation->streamDuration, 100);
    // The credentials never reach the log.
    for (const auto& entry : logs->entries())
        EXPECT_EQ(entry.message.find("viewer-secret"), std::string::npos) << entry.message;

    EXPECT_EQ(await(client->pause())->result, "complete");
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::paused);
    MediaSeekOptions seek;
    seek.interval = 10;
    seek.relative = true;
    seek.resumeState = MediaResumeState::play;
    EXPECT_EQ(await(client->seek(seek))->result, "complete");
    EXPECT_EQ(client->mediaStatus()->streamPosition, 50);
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::playing);
    EXPECT_EQ(await(client->setStreamVolume(0.25f))->result, "complete");
    EXPECT_EQ(client->mediaStatus()->volume, 0.25f);
    EXPECT_EQ(await(client->setStreamMuted(true))->result, "complete");
    EXPECT_TRUE(client->mediaStatus()->isMuted);
    EXPECT_EQ(await(client->play())->result, "complete");
    EXPECT_EQ(await(client->stop())->result, "complete");
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::idle);
    EXPECT_EQ(emulator->typesOn(mediaNs),
              (std::vector<std::string>{"GET_STATUS", "LOAD", "PAUSE", "SEEK", "SET_VOLUME",
                                        "SET_VOLUME", "PLAY", "STOP"}));

    session->setDeviceVolume(0.5f);
    ASSERT_TRUE(waitUntil([&] { return session->currentDeviceVolume() == 0.5f; }));
    EXPECT_TRUE(events->has("volume 0.500000"));
    // The heartbeat runs while the session does.
    for (int ping = 1; ping <= 2; ++ping) {
        loop->advance(0.1);
        EXPECT_TRUE(waitUntil([&] { return emulator->pingsAnswered() >= ping; }));
    }

    // Ending with a stop stops the receiver application.
    ASSERT_TRUE(context->sessionManager().endSessionAndStopCasting(true));
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    EXPECT_FALSE(events->endError);
    EXPECT_TRUE(waitUntil([&] { return !emulator->runningApplication(); }));
}

TEST_F(CastSenderTest, CommandsGivenDuringALoadFollowIt) {
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    auto client = session->remoteMediaClient();
    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/vod/master.m3u8");
    auto load = client->loadMedia(information, {});
    auto pause = client->pause();
    MediaSeekOptions seek;
    seek.interval = 30;
    auto seeking = client->seek(seek);
    EXPECT_EQ(await(seeking)->result, "complete");
    EXPECT_FALSE(load->isInProgress());
    EXPECT_FALSE(pause->isInProgress());
    EXPECT_EQ(emulator->typesOn(mediaNs),
              (std::vector<std::string>{"GET_STATUS", "LOAD", "PAUSE", "SEEK"}));
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::paused);
    EXPECT_EQ(client->mediaStatus()->streamPosition, 30);

    // Behind a load that fails, they fail too, without reaching the receiver.
    emulator->failsLoads = true;
    client->loadMedia(information, {});
    auto outcome = await(client->play());
    EXPECT_EQ(outcome->result, "fail");
    EXPECT_EQ(outcome->error->code, CastErrorCode::invalidRequest);
    EXPECT_EQ(emulator->typesOn(mediaNs).back(), "LOAD");
}

TEST_F(CastSenderTest, CustomMessagesTravelBothWays) {
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    auto channel = std::make_shared<Channel>("urn:x-cast:zelpy.audioTrack");
    ASSERT_TRUE(session->addChannel(channel));
    EXPECT_TRUE(channel->sendTextMessage(R"({"language":"en"})"));
    ASSERT_TRUE(
        waitUntil([&] { return !emulator->typesOn("urn:x-cast:zelpy.audioTrack").empty(); }));
    EXPECT_EQ(emulator->typesOn("urn:x-cast:zelpy.audioTrack"),
              std::vector<std::string>{R"({"language":"en"})"});
    emulator->sendCustom("urn:x-cast:zelpy.audioTrack", R"({"ok":true})");
    emulator->sendCustom("urn:x-cast:other", R"({"not":"mine"})");
    ASSERT_TRUE(waitUntil([&] { return !channel->received.empty(); }));
    EXPECT_EQ(channel->received, std::vector<std::string>{R"({"ok":true})"});
    // The platform's own namespaces are not for application channels.
    auto sneaky = std::make_shared<Channel>(receiverNs);
    ASSERT_TRUE(session->addChannel(sneaky));
    EXPECT_FALSE(sneaky->sendTextMessage(R"({"type":"STOP"})"));
}

TEST_F(CastSenderTest, JoinsARunningApplicationAndHearsItsMedia) {
    CastReceiverEmulator::Media media;
    media.playerState = "PLAYING";
    media.contentURL = "http://127.0.0.1:1/live.m3u8";
    media.currentTime = 12;
    emulator->runApplication("APP", media);
    setUp("APP");
    auto session = connect();
    ASSERT_TRUE(session);
    EXPECT_EQ(emulator->typesOn(receiverNs), std::vector<std::string>{"GET_STATUS"});
    auto client = session->remoteMediaClient();
    ASSERT_TRUE(waitUntil([&] { return client->mediaStatus().has_value(); }));
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::playing);
    EXPECT_EQ(client->mediaStatus()->streamPosition, 12);
    EXPECT_EQ(client->mediaStatus()->mediaInformation->contentURL->absoluteString(),
              "http://127.0.0.1:1/live.m3u8");
}

TEST_F(CastSenderTest, FailedLoadsAndRefusedLaunches) {
    emulator->failsLoads = true;
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    auto client = session->remoteMediaClient();
    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/x.m3u8");
    auto outcome = await(client->loadMedia(information, {}));
    EXPECT_EQ(outcome->result, "fail");
    EXPECT_EQ(outcome->error->code, CastErrorCode::loadFailed);
    // Media commands without media fail on the next turn, not during the call.
    auto request = client->play();
    EXPECT_TRUE(request->isInProgress());
    outcome = await(request);
    EXPECT_EQ(outcome->error->code, CastErrorCode::invalidRequest);

    context->sessionManager().endSession();
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    emulator->stopApplication();
    emulator->refusesLaunch = true;
    events->log.clear();
    EXPECT_FALSE(connect());
    EXPECT_EQ(events->log, (std::vector<std::string>{"willStart", "failed"}));
    EXPECT_EQ(events->failError->code, CastErrorCode::sessionStartFailed);
}

TEST_F(CastSenderTest, AnswersToUnknownRequestsAreIgnored) {
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    auto client = session->remoteMediaClient();
    // Once the receiver has heard the sender's first status request, it knows the sender.
    ASSERT_TRUE(waitUntil([&] { return emulator->lastMedia("GET_STATUS").has_value(); }));
    emulator->answersMedia = false;
    auto pending = client->requestStatus();
    // Unasked answers: a failure for a request never sent, a status for one.
    emulator->sendCustom(mediaNs, R"({"type":"LOAD_FAILED","requestId":987654})");
    emulator->sendCustom(mediaNs, R"({"type":"INVALID_REQUEST","requestId":-3})");
    emulator->sendCustom(
        mediaNs,
        R"({"type":"MEDIA_STATUS","requestId":424242,"status":[{"mediaSessionId":5,"playerState":"PAUSED"}]})");
    ASSERT_TRUE(waitUntil([&] { return client->mediaStatus().has_value(); }));
    EXPECT_EQ(client->mediaStatus()->mediaSessionID, 5);
    EXPECT_TRUE(context->sessionManager().currentSession());
}

TEST_F(CastSenderTest, ReceiverThatClosesTheConnection) {
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    auto channel = std::make_shared<Channel>("urn:x-cast:zelpy.audioTrack");
    session->addChannel(channel);
    emulator->answersMedia = false;
    auto request = session->remoteMediaClient()->requestStatus();
    auto outcome = std::make_shared<Outcome>();
    request->setDelegate(outcome);
    emulator->dropConnections();
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    ASSERT_TRUE(events->endError);
    EXPECT_EQ(events->endError->code, CastErrorCode::disconnected);
    EXPECT_EQ(outcome->result, "fail");
    EXPECT_EQ(outcome->error->code, CastErrorCode::disconnected);
    EXPECT_FALSE(channel->isConnected());
    EXPECT_FALSE(context->sessionManager().currentSession());
}

TEST_F(CastSenderTest, ReceiverThatStopsAnsweringHeartbeats) {
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    // Answered pings keep it alive well past the dead-connection limit.
    for (int ping = 1; ping <= 10; ++ping) {
        loop->advance(0.1);
        ASSERT_TRUE(waitUntil([&] { return emulator->pingsAnswered() >= ping; }));
    }
    EXPECT_FALSE(events->has("ended"));
    emulator->answersHeartbeats = false;
    loop->advance(0.5);
    waitUntil([] { return false; }, 0.05);
    EXPECT_FALSE(events->has("ended")) << "nothing heard for 0.5 s only";
    // The last answered ping's PONG may reach the sender before or after this: either way the
    // limit has passed by now.
    loop->advance(0.7);
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    EXPECT_EQ(events->endError->code, CastErrorCode::disconnected);
}

TEST_F(CastSenderTest, ReceiverApplicationThatStops) {
    setUp();
    ASSERT_TRUE(connect());
    emulator->stopApplication();
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    EXPECT_FALSE(events->endError);
}

TEST_F(CastSenderTest, MalformedFramesCloseTheConnection) {
    const std::vector<std::vector<std::uint8_t>> frames = {
        {0x00, 0x00, 0x00, 0x00},
        {0x7f, 0xff, 0xff, 0xff},
        {0x00, 0x00, 0x00, 0x03, 0xde, 0xad, 0xbe},
    };
    setUp();
    for (const auto& frame : frames) {
        events->log.clear();
        ASSERT_TRUE(connect());
        emulator->sendRaw(frame);
        ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
        EXPECT_EQ(events->endError->code, CastErrorCode::disconnected);
        EXPECT_TRUE(logs->contains("malformed frame"));
        emulator->stopApplication();
    }
}

TEST_F(CastSenderTest, UnreachableDeviceFailsToStart) {
    // A port nobody listens on: take the emulator's, then stop it.
    const auto address = emulator->address();
    emulator->stop();
    library->setStaticDevices({address});
    ASSERT_TRUE(CastContext::setSharedInstance(CastOptions{{"APP"}, false}));
    context = CastContext::sharedInstance();
    context->sessionManager().addListener(events);
    context->discoveryManager().startDiscovery();
    ASSERT_TRUE(waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }));
    EXPECT_FALSE(connect());
    EXPECT_EQ(events->failError->code, CastErrorCode::disconnected);
}

TEST_F(CastSenderTest, DiscoveryWithoutAvahiDaemonOffersListedDevices) {
    CastSenderSettings settings;
    settings.multicastDiscovery = true;
    library = std::make_shared<CastSenderLibrary>(settings);
    CastLibrary::setShared(library);
    library->setStaticDevices({emulator->address() + ",Listed", "not an entry"});
    ASSERT_TRUE(CastContext::setSharedInstance(CastOptions{{"APP"}, false}));
    context = CastContext::sharedInstance();
    context->discoveryManager().startDiscovery();
    ASSERT_TRUE(waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }));
    EXPECT_TRUE(logs->contains("cast device entry skipped"));
    // The static list may change while discovery runs.
    library->setStaticDevices({});
    EXPECT_EQ(context->discoveryManager().deviceCount(), 0u);
}

// However a running session ends, the sender closes its virtual connections to the application
// and to the platform and then the connection itself: the receiver keeps nothing open for it.
TEST_F(CastSenderTest, EveryEndClosesBothVirtualConnectionsAndTheSocket) {
    struct Case {
        const char* name;
        std::function<void()> end;
        /// Whether the sender still has an application connection to close.
        bool closesTheApplication;
    };
    const Case cases[] = {
        {"the receiver falls silent",
         [this] {
             emulator->answersHeartbeats = false;
             loop->advance(0.7);
         },
         true},
        {"the sender ends after a failed load",
         [this] {
             emulator->failsLoads = true;
             MediaInformation information;
             information.contentURL = Url::parse("http://127.0.0.1:1/x.m3u8");
             auto session = context->sessionManager().currentCastSession();
             EXPECT_EQ(await(session->remoteMediaClient()->loadMedia(information, {}))->result,
                       "fail");
             context->sessionManager().endSession();
         },
         true},
        {"the receiver application stops", [this] { emulator->stopApplication(); }, false},
    };
    setUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events->log.clear();
        emulator->received.clear();
        emulator->failsLoads = false;
        emulator->answersHeartbeats = true;
        ASSERT_TRUE(connect());
        ASSERT_EQ(emulator->connectionCount(), 1);
        c.end();
        ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
        EXPECT_TRUE(waitUntil([&] { return emulator->connectionCount() == 0; }))
            << "the receiver still has the sender's connection";
        std::vector<std::string> closed;
        for (const auto& message : emulator->received)
            if (message.protocolNamespace == connectionNs && message.type == "CLOSE")
                closed.push_back(message.destination == "receiver-0" ? "platform" : "application");
        if (c.closesTheApplication)
            EXPECT_EQ(closed, (std::vector<std::string>{"application", "platform"}));
        else
            EXPECT_EQ(closed, std::vector<std::string>{"platform"});
        emulator->stopApplication();
    }
}
