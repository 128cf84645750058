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

// The tests pass these to the emulator's typesOn to read back, in order, what the sender sent on
// one namespace. connectionNs carries the CONNECT and CLOSE of virtual connections, receiverNs the
// status and launch requests to the platform, mediaNs the player commands.
constexpr const char* mediaNs = "urn:x-cast:com.google.cast.media";
constexpr const char* receiverNs = "urn:x-cast:com.google.cast.receiver";
constexpr const char* connectionNs = "urn:x-cast:com.google.cast.tp.connection";

// Turns the session callbacks into one ordered list of words, so a test can compare a whole life
// cycle or wait for a single step. Nothing here empties the list: a test that starts a second
// session clears log first, or has("started") would be true from the session before and a wait on
// it would return at once.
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
        // Stored even when empty, so a clean end wipes the error of an earlier one. The field is
        // also empty before any session ended, so an expectation of no error means something only
        // once "ended" is in the log.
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
        // std::to_string writes six decimals: a volume of 0.5 becomes "volume 0.500000", and "
        // muted" is added when the device is muted. A test has to search for exactly that text.
        log.push_back("volume " + std::to_string(volume) + (muted ? " muted" : ""));
    }
    bool has(const std::string& event) const {
        return std::find(log.begin(), log.end(), event) != log.end();
    }
};

// Keeps the way a request ended as a word. An empty result means that no callback has come yet,
// which is what a caller sees after a wait that timed out.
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

// An application channel on the namespace given to its constructor; it keeps the incoming texts in
// order of arrival.
class Channel : public CastChannel {
public:
    using CastChannel::CastChannel;
    std::vector<std::string> received;
    void didReceiveTextMessage(const std::string& message) override { received.push_back(message); }
};

// Puts the sender library and a receiver emulator in one process on one loop. A test usually
// adjusts the emulator, calls setUp and connect, acts through the session or its media client, and
// then compares the emulator's record of received messages with the callbacks in events. Since
// both ends need the loop to make progress, a result is awaited with waitUntil and not by
// blocking.
class CastSenderTest : public ::testing::Test {
protected:
    CastSenderTest() {
        loop = VirtualClockGLibLoop::create();
        // The loop becomes the main one before the emulator and the library are made, and the log
        // sink is in place before them too, so their first entries are captured.
        RunLoop::setMain(loop);
        logs = std::make_shared<MemoryLogSink>();
        LogSink::setShared(logs);
        emulator = CastReceiverEmulator::start();
        CastSenderSettings settings;
        // A PING every 0.1 s against a limit of 0.6 s lets a test reach a lost connection in a few
        // small steps. The request timeout of 3 s is longer than that limit, so a test that wants
        // a request to time out has to keep the heartbeat answered on the way, as
        // advanceWithHeartbeat does.
        settings.heartbeatIntervalSeconds = 0.1;
        settings.deadConnectionSeconds = 0.6;
        settings.requestTimeoutSeconds = 3;
        // With multicast off the devices come from the static list alone. A real receiver on the
        // network would otherwise upset the wait for exactly one device in setUp.
        settings.multicastDiscovery = false;
        library = std::make_shared<CastSenderLibrary>(settings);
        CastLibrary::setShared(library);
    }

    ~CastSenderTest() override {
        // The session ends first, while loop, library and emulator still exist, because closing it
        // takes messages and loop turns. The context is null if a test never got as far as making
        // one.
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
        // The loop and the log sink are taken away last, since the steps above still run the loop
        // and may still log.
        RunLoop::setMain(nullptr);
        LogSink::setShared(nullptr);
    }

    // Runs the loop until the predicate holds and tells whether it did in time. Several callers
    // pass a predicate that is always false: that makes a fixed pause in which the loop still
    // dispatches, giving something unwanted the time to show itself.
    bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
        return loop->runUntil(done, seconds);
    }

    // GoogleTest's own hook is spelled SetUp, so this one is not called by the framework: a test
    // calls it when it is ready. That leaves room to change the emulator or replace the library
    // before the context is made and discovery starts.
    void setUp(const std::string& appID = "APP") {
        ASSERT_TRUE(emulator);
        // An entry is the address, a comma and the name to show; the name comes back as
        // friendlyName below.
        library->setStaticDevices({emulator->address() + ",Emulated TV"});
        ASSERT_TRUE(CastContext::setSharedInstance(CastOptions{{appID}, false}));
        context = CastContext::sharedInstance();
        context->sessionManager().addListener(events);
        context->discoveryManager().startDiscovery();
        ASSERT_TRUE(waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }));
        EXPECT_EQ(context->discoveryManager().device(std::size_t{0})->friendlyName, "Emulated TV");
    }

    // Starts a session with the first device and returns it, or null when the start failed. The
    // wait looks for "started" or "failed" anywhere in the log, so clear the log before connecting
    // a second time.
    std::shared_ptr<CastSession> connect() {
        auto& sessions = context->sessionManager();
        EXPECT_TRUE(sessions.startSession(context->discoveryManager().device(std::size_t{0})));
        EXPECT_TRUE(waitUntil([&] { return events->has("started") || events->has("failed"); }));
        return sessions.currentCastSession();
    }

    /// Sends with a fresh delegate and waits for the outcome.
    std::shared_ptr<Outcome> await(const std::shared_ptr<CastRequest>& request) {
        auto outcome = std::make_shared<Outcome>();
        // A request ends on a later loop turn, not in the call that made it, so a delegate set now
        // still hears the end.
        request->setDelegate(outcome);
        // The fixture holds the outcome until the test is over, so it stays alive even when the
        // caller drops the returned pointer.
        outcomes.push_back(outcome);
        // The result of the wait is not checked here. After a timeout the outcome is returned with
        // an empty result, and the caller's comparison with "complete" or "fail" reports it.
        waitUntil([&] { return !request->isInProgress(); });
        return outcome;
    }

    std::shared_ptr<CastSession> session() {
        return context->sessionManager().currentCastSession();
    }

    /// Moves loop time on while the receiver answers the sender's PINGs.
    void advanceWithHeartbeat(double seconds) {
        // The count is read before time moves, so the wait below is for a new answer and not for
        // one already counted. Loop time can jump while the network exchange takes real time:
        // without waiting between steps, the sender could pass its 0.6 s limit although the
        // receiver answers.
        const int answered = emulator->pingsAnswered();
        loop->advance(seconds);
        // With answers switched off the count would stay as it is and the wait would run its full
        // 0.5 s, so a short pause takes its place.
        if (emulator->answersHeartbeats)
            waitUntil([&] { return emulator->pingsAnswered() > answered; }, 0.5);
        else
            waitUntil([] { return false; }, 0.01);
    }

    /// The sender has read all the receiver sent so far: it answered a PING sent after it.
    bool senderHeardEverything() {
        // The connection delivers in order, so a PONG to this PING proves that the sender has read
        // what came before it. The counts are running totals: a PING left unanswered earlier would
        // keep this from becoming true.
        emulator->pingSenders();
        return waitUntil([&] { return emulator->pongsReceived() >= emulator->pingsSent(); });
    }

    std::shared_ptr<VirtualClockGLibLoop> loop;
    std::shared_ptr<MemoryLogSink> logs;
    std::shared_ptr<CastReceiverEmulator> emulator;
    // A test that needs other settings puts a new library here and shares it before it makes the
    // context, so that the context works with the replacement.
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
    // The sender first asks what is running and launches because nothing is. When the application
    // already runs, GET_STATUS stands alone, as in the test that joins one.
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
    // This shows that the credentials do travel to the receiver. Without it, the log check below
    // would also pass if they had simply been dropped.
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
    // A relative seek counts from the present position: 40 from the load plus 10 gives 50. The
    // player is paused at this point, so the playing state afterwards comes from resumeState.
    MediaSeekOptions seek;
    seek.interval = 10;
    seek.relative = true;
    seek.resumeState = MediaResumeState::play;
    EXPECT_EQ(await(client->seek(seek))->result, "complete");
    EXPECT_EQ(client->mediaStatus()->streamPosition, 50);
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::playing);
    // 0.25 and 0.5 have exact binary forms, so they survive the trip through JSON text and can be
    // compared with ==.
    EXPECT_EQ(await(client->setStreamVolume(0.25f))->result, "complete");
    EXPECT_EQ(client->mediaStatus()->volume, 0.25f);
    EXPECT_EQ(await(client->setStreamMuted(true))->result, "complete");
    EXPECT_TRUE(client->mediaStatus()->isMuted);
    EXPECT_EQ(await(client->play())->result, "complete");
    EXPECT_EQ(await(client->stop())->result, "complete");
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::idle);
    // The leading GET_STATUS is the sender's own, sent when the session started. SET_VOLUME
    // appears twice because level and mute are separate calls that share one message type.
    EXPECT_EQ(emulator->typesOn(mediaNs),
              (std::vector<std::string>{"GET_STATUS", "LOAD", "PAUSE", "SEEK", "SET_VOLUME",
                                        "SET_VOLUME", "PLAY", "STOP"}));

    session->setDeviceVolume(0.5f);
    // setDeviceVolume is not followed through a request here: the new value shows once the
    // receiver has reported it back, so the test waits for the session's copy to change.
    ASSERT_TRUE(waitUntil([&] { return session->currentDeviceVolume() == 0.5f; }));
    EXPECT_TRUE(events->has("volume 0.500000"));
    // The heartbeat runs while the session does.
    for (int ping = 1; ping <= 2; ++ping) {
        // One heartbeat interval per turn, so the running total of answered PINGs reaches 1 and
        // then 2.
        loop->advance(0.1);
        EXPECT_TRUE(waitUntil([&] { return emulator->pingsAnswered() >= ping; }));
    }

    // Ending with a stop stops the receiver application.
    ASSERT_TRUE(context->sessionManager().endSessionAndStopCasting(true));
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    EXPECT_FALSE(events->endError);
    // The end of the session and the end of the application are waited for separately, because the
    // receiver handles the stop on its own loop turns.
    EXPECT_TRUE(waitUntil([&] { return !emulator->runningApplication(); }));
}

TEST_F(CastSenderTest, CommandsGivenDuringALoadFollowIt) {
    setUp();
    auto session = connect();
    ASSERT_TRUE(session);
    auto client = session->remoteMediaClient();
    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/vod/master.m3u8");
    // The loop does not run between these three calls, so the load is still unanswered when the
    // pause and the seek are given. Waiting for the last one is enough: the two before it must
    // have ended by then.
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
    // The seek names no resume state, so the pause before it stays in force; the position is the
    // absolute 30.
    EXPECT_EQ(client->mediaStatus()->playerState, MediaPlayerState::paused);
    EXPECT_EQ(client->mediaStatus()->streamPosition, 30);

    // Behind a load that fails, they fail too, without reaching the receiver.
    emulator->failsLoads = true;
    client->loadMedia(information, {});
    // The outcome is invalidRequest and not loadFailed: the load itself was refused by the
    // receiver, while this command was given up by the sender. That LOAD is still the last media
    // message shows it was not sent.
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
    // These payloads have no type field, and typesOn then yields the payload text itself.
    EXPECT_EQ(emulator->typesOn("urn:x-cast:zelpy.audioTrack"),
              std::vector<std::string>{R"({"language":"en"})"});
    emulator->sendCustom("urn:x-cast:zelpy.audioTrack", R"({"ok":true})");
    // A message on a namespace that no added channel has; it must not turn up in the channel's
    // list.
    emulator->sendCustom("urn:x-cast:other", R"({"not":"mine"})");
    ASSERT_TRUE(waitUntil([&] { return !channel->received.empty(); }));
    EXPECT_EQ(channel->received, std::vector<std::string>{R"({"ok":true})"});
    // The platform's own namespaces are not for application channels.
    auto sneaky = std::make_shared<Channel>(receiverNs);
    // Adding such a channel succeeds. The refusal comes at sending, where false is returned, so an
    // application cannot stop the receiver behind the session's back.
    ASSERT_TRUE(session->addChannel(sneaky));
    EXPECT_FALSE(sneaky->sendTextMessage(R"({"type":"STOP"})"));
}

TEST_F(CastSenderTest, JoinsARunningApplicationAndHearsItsMedia) {
    CastReceiverEmulator::Media media;
    media.playerState = "PLAYING";
    media.contentURL = "http://127.0.0.1:1/live.m3u8";
    media.currentTime = 12;
    // The application has to run before the sender connects, so that its first status request
    // already finds it and no LAUNCH follows.
    emulator->runApplication("APP", media);
    setUp("APP");
    auto session = connect();
    ASSERT_TRUE(session);
    EXPECT_EQ(emulator->typesOn(receiverNs), std::vector<std::string>{"GET_STATUS"});
    auto client = session->remoteMediaClient();
    // The media status is not part of starting the session: it comes with a later message, so it
    // has to be awaited after connect returns.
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
    // Still in progress right after the call: this is what gives a caller the chance to set a
    // delegate before the failure is reported.
    EXPECT_TRUE(request->isInProgress());
    outcome = await(request);
    EXPECT_EQ(outcome->error->code, CastErrorCode::invalidRequest);

    context->sessionManager().endSession();
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    // Ending the session without a stop leaves the application running. The next connect would
    // then join it and never send the LAUNCH that is to be refused.
    emulator->stopApplication();
    emulator->refusesLaunch = true;
    // The first session left "started" in the log, which would end the wait in connect before the
    // second attempt had a result.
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
    // From here the emulator keeps silent on media requests, so the pending status request stays
    // open while the unasked messages arrive.
    emulator->answersMedia = false;
    auto pending = client->requestStatus();
    // Unasked answers: a failure for a request never sent, a status for one.
    emulator->sendCustom(mediaNs, R"({"type":"LOAD_FAILED","requestId":987654})");
    emulator->sendCustom(mediaNs, R"({"type":"INVALID_REQUEST","requestId":-3})");
    emulator->sendCustom(
        mediaNs,
        R"({"type":"MEDIA_STATUS","requestId":424242,"status":[{"mediaSessionId":5,"playerState":"PAUSED"}]})");
    // Messages arrive in order, so once this status is seen the two failures before it have been
    // handled. The status counts although its request id is unknown, because it tells of the
    // media; the failures have no request to fail, and the session goes on.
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
    // With media answers off the request is certain to be open when the connection drops, so its
    // failure must come from the loss. It carries the same disconnected code as the end of the
    // session.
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
        // Ten steps of 0.1 s make 1.0 s, beyond the 0.6 s limit. Waiting for the answer in every
        // turn keeps loop time from running ahead of the network.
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
    // 0.5 s and 0.7 s make 1.2 s since the last answered PING. Even if its PONG was read only
    // after the first 0.5 s, the remaining 0.7 s is longer than the limit of 0.6 s.
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    EXPECT_EQ(events->endError->code, CastErrorCode::disconnected);
}

TEST_F(CastSenderTest, ReceiverApplicationThatStops) {
    setUp();
    ASSERT_TRUE(connect());
    emulator->stopApplication();
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    // An application that stops is an ordinary end without an error, unlike a lost connection,
    // which ends with disconnected.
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
        // Each frame costs the sender its connection, so every round starts a new session and
        // needs a log without the "started" and "ended" of the round before.
        events->log.clear();
        ASSERT_TRUE(connect());
        emulator->sendRaw(frame);
        ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
        EXPECT_EQ(events->endError->code, CastErrorCode::disconnected);
        EXPECT_TRUE(logs->contains("malformed frame"));
        // The lost connection does not stop the application; stopping it here makes the next round
        // start from an idle receiver again.
        emulator->stopApplication();
    }
}

TEST_F(CastSenderTest, UnreachableDeviceFailsToStart) {
    // A port nobody listens on: take the emulator's, then stop it.
    const auto address = emulator->address();
    emulator->stop();
    // The steps of setUp are repeated by hand because the address has to be listed without a name
    // and after the emulator has stopped.
    library->setStaticDevices({address});
    ASSERT_TRUE(CastContext::setSharedInstance(CastOptions{{"APP"}, false}));
    context = CastContext::sharedInstance();
    context->sessionManager().addListener(events);
    context->discoveryManager().startDiscovery();
    // A listed device is offered without being contacted, so discovery succeeds here and the
    // failure appears when a session is started. It is disconnected, whereas a refused launch
    // gives sessionStartFailed.
    ASSERT_TRUE(waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }));
    EXPECT_FALSE(connect());
    EXPECT_EQ(events->failError->code, CastErrorCode::disconnected);
}

TEST_F(CastSenderTest, DiscoveryWithoutAvahiDaemonOffersListedDevices) {
    CastSenderSettings settings;
    settings.multicastDiscovery = true;
    // The new library is shared before the context is made, so that discovery runs with multicast
    // switched on.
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
    // Checked without a wait: removing the entries takes effect within the call itself.
    EXPECT_EQ(context->discoveryManager().deviceCount(), 0u);
}

// However a session ends or fails to start, the sender closes its virtual connections to the
// application (while it has one) and to the platform, and then the connection itself, cleanly:
// the receiver keeps nothing open for it.
TEST_F(CastSenderTest, EveryEndClosesBothVirtualConnectionsAndTheSocket) {
    struct Case {
        const char* name;
        /// Before the session starts: how the receiver will misbehave.
        std::function<void()> prepare;
        /// Ends the session (or lets it fail to start).
        std::function<void()> end;
        // The CLOSE messages expected, by destination and in order: the application goes first, if
        // there is one, then the platform.
        std::vector<std::string> closed;
    };
    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/x.m3u8");
    const auto loadThenEnd = [&](const std::string& outcome) {
        auto session = context->sessionManager().currentCastSession();
        auto request = session->remoteMediaClient()->loadMedia(information, {});
        // The helper await would not do here, since it does not move loop time and an unanswered
        // load ends by its timeout alone.
        auto result = std::make_shared<Outcome>();
        request->setDelegate(result);
        outcomes.push_back(result);
        // Forty steps of 0.1 s allow 4 s, more than the request timeout of 3 s, and the loop stops
        // as soon as the request ends. The heartbeat is answered in every step; otherwise the 0.6
        // s limit would end the session first and the case would test something else.
        for (int step = 0; step < 40 && request->isInProgress(); ++step)
            advanceWithHeartbeat(0.1);
        EXPECT_EQ(result->result, outcome);
        // What a host does when its load came to nothing.
        context->sessionManager().endSession();
    };
    const Case cases[] = {
        {"the receiver stops answering PINGs",
         [] {},
         [this] {
             // 0.7 s without an answer is past the 0.6 s limit, so the sender itself ends the
             // session.
             emulator->answersHeartbeats = false;
             loop->advance(0.7);
         },
         {"application", "platform"}},
        {"the receiver stops answering at all",
         [] {},
         [this] {
             emulator->answersHeartbeats = false;
             emulator->answersMedia = false;
             // Leaves a request open, so that the connection is given up while something is still
             // waiting for an answer.
             session()->remoteMediaClient()->requestStatus();
             loop->advance(0.7);
         },
         {"application", "platform"}},
        {"the sender ends after a failed load",
         [this] { emulator->failsLoads = true; },
         [&] { loadThenEnd("fail"); },
         {"application", "platform"}},
        {"the sender ends after a load never answered",
         [this] { emulator->answersMedia = false; },
         [&] { loadThenEnd("fail"); },
         {"application", "platform"}},
        {"the launch is never answered",
         [this] { emulator->answersLaunch = false; },
         [this] {
             // The same 4 s allowance for a launch that gets no answer. The application was never
             // reached, so the platform's CLOSE is the only one expected.
             for (int step = 0; step < 40 && !events->has("failed"); ++step)
                 advanceWithHeartbeat(0.1);
         },
         {"platform"}},
        {"the launch is refused", [this] { emulator->refusesLaunch = true; }, [] {}, {"platform"}},
        {"the receiver application stops",
         [] {},
         [this] { emulator->stopApplication(); },
         {"platform"}},
    };
    setUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one emulator. Its records are emptied and every switch that a case may
        // have turned is put back before prepare runs, or one case's misbehaviour would carry over
        // into the next.
        events->log.clear();
        emulator->received.clear();
        emulator->closeReasons.clear();
        emulator->failsLoads = false;
        emulator->answersHeartbeats = true;
        emulator->answersMedia = true;
        emulator->answersLaunch = true;
        emulator->refusesLaunch = false;
        c.prepare();
        ASSERT_TRUE(context->sessionManager().startSession(
            context->discoveryManager().device(std::size_t{0})));
        // Started, failed, or waiting for a launch that will not be answered.
        ASSERT_TRUE(waitUntil([&] {
            // A launch that will not be answered produces neither word. Two messages on the
            // receiver namespace, GET_STATUS and LAUNCH, then show that the receiver has the
            // launch and the case can go on.
            return events->has("started") || events->has("failed") ||
                   (!emulator->answersLaunch && emulator->typesOn(receiverNs).size() == 2);
        }));
        c.end();
        ASSERT_TRUE(waitUntil([&] { return events->has("ended") || events->has("failed"); }))
            << ::testing::PrintToString(events->log);
        // Once the receiver has no connection left, it has read the last message and noted why the
        // connection closed, so the comparisons below see the complete record.
        EXPECT_TRUE(waitUntil([&] { return emulator->connectionCount() == 0; }))
            << "the receiver still has the sender's connection";
        std::vector<std::string> closed;
        // The platform's address is "receiver-0"; a CLOSE to another destination is counted as
        // meant for the application's transport.
        for (const auto& message : emulator->received)
            if (message.protocolNamespace == connectionNs && message.type == "CLOSE")
                closed.push_back(message.destination == "receiver-0" ? "platform" : "application");
        EXPECT_EQ(closed, c.closed);
        ASSERT_FALSE(emulator->received.empty());
        EXPECT_EQ(emulator->received.back().type, "CLOSE") << "nothing follows the last CLOSE";
        EXPECT_EQ(emulator->received.back().destination, "receiver-0");
        // The receiver reads the CLOSEs and then the end of the stream, never a reset.
        EXPECT_EQ(emulator->closeReasons, std::vector<std::string>{"closed by the peer"});
        // With the application gone the next case launches it anew. If it kept running, the sender
        // would join it and the launch cases would never send a LAUNCH.
        emulator->stopApplication();
    }
}

// The receiver's PINGs are answered for as long as the connection is open, and once the sender
// has closed it nothing more goes out: no PONG after the last CLOSE.
TEST_F(CastSenderTest, ReceiverPingsAreAnsweredUntilTheConnectionCloses) {
    setUp();
    ASSERT_TRUE(connect());
    for (int ping = 1; ping <= 3; ++ping) {
        emulator->pingSenders();
        ASSERT_TRUE(waitUntil([&] { return emulator->pongsReceived() >= ping; }));
    }
    ASSERT_TRUE(context->sessionManager().endSession());
    // PINGs the receiver sends while the sender closes.
    emulator->pingSenders();
    ASSERT_TRUE(waitUntil([&] { return emulator->connectionCount() == 0; }));
    // No connection is left now, so this PING must bring no further message; the pause after it
    // gives a stray one time to arrive.
    emulator->pingSenders();
    waitUntil([] { return false; }, 0.1);
    ASSERT_FALSE(emulator->received.empty());
    EXPECT_EQ(emulator->received.back().destination, "receiver-0");
    EXPECT_EQ(emulator->received.back().type, "CLOSE");
    // Compares how many messages had come before the last PONG with the position of the final
    // CLOSE. With 6 messages received and the CLOSE as the sixth, a PONG after it would give 6,
    // which is more than the 5 allowed.
    EXPECT_LE(emulator->receivedBeforeLastPong(), emulator->received.size() - 1)
        << "a PONG came after the last CLOSE";
    // The log serves as a witness for leftover timers: the 30 s below exceed the heartbeat
    // interval, the connection limit and the request timeout of this fixture, so a session still
    // at work would have written something.
    const auto logged = logs->entries().size();
    emulator->pingSenders();
    loop->advance(30);
    waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(logs->entries().size(), logged) << "the ended session still speaks";
}

// With the usual heartbeat (a PING every 5 s, the connection lost after 10 s without a PONG),
// a receiver that keeps sending its news but stops answering PINGs loses the session after
// those 10 s, however much else it says.
TEST_F(CastSenderTest, AReceiverThatStopsAnsweringPingsLosesTheSessionAfterTenSeconds) {
    CastSenderSettings settings;
    // A fresh settings object has none of the fixture's choices, so multicast is switched off
    // again while the heartbeat times keep their defaults.
    settings.multicastDiscovery = false;
    library = std::make_shared<CastSenderLibrary>(settings);
    CastLibrary::setShared(library);
    setUp();
    ASSERT_TRUE(connect());
    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/live.m3u8");
    ASSERT_EQ(await(session()->remoteMediaClient()->loadMedia(information, {}))->result,
              "complete");
    // A healthy receiver keeps it well past the limit.
    for (int second = 1; second <= 25; ++second) {
        const int answered = emulator->pingsAnswered();
        loop->advance(1);
        // PINGs fall due every fifth second, so a new answer can be expected only then; in the
        // seconds between, the wait would fail.
        if (second % 5 == 0) {
            ASSERT_TRUE(waitUntil([&] { return emulator->pingsAnswered() > answered; }));
            // pingsAnswered counts at the receiver. This makes sure that the sender has read the
            // PONG too, before time moves on, so the last one is heard at exactly 25 s.
            ASSERT_TRUE(senderHeardEverything());
        }
    }
    waitUntil([] { return false; }, 0.05);
    ASSERT_FALSE(events->has("ended"));
    emulator->answersHeartbeats = false;
    // Keeps traffic coming in every second, on the media namespace and on a custom one, to show
    // that messages other than a PONG do not extend the limit. The short pause lets the sender
    // read them before the next second.
    const auto newsEverySecond = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            loop->advance(1);
            emulator->broadcastMediaStatus();
            emulator->sendCustom("urn:x-cast:zelpy.streamPositionData",
                                 R"({"type":"live","currentTime":1})");
            waitUntil([] { return false; }, 0.01);
        }
    };
    // The last PONG answered the PING at 25 s.
    newsEverySecond(9);
    EXPECT_FALSE(events->has("ended")) << "a PONG was heard 9 s ago";
    // 25 + 9 = 34 s was still inside the limit; this second makes 35 s, ten after the last PONG,
    // and the session must go.
    newsEverySecond(1);
    ASSERT_TRUE(waitUntil([&] { return events->has("ended"); }));
    ASSERT_TRUE(events->endError);
    EXPECT_EQ(events->endError->code, CastErrorCode::disconnected);
    EXPECT_TRUE(waitUntil([&] { return emulator->connectionCount() == 0; }));
    EXPECT_EQ(emulator->typesOn(connectionNs).back(), "CLOSE");
}

// A load that asks for autoplay plays by itself: a PLAY given while it is unanswered rides on
// it instead of reaching the receiver, unless a pause came in between or the load asked for
// none.
TEST_F(CastSenderTest, NoPlayFollowsALoadThatAutoplays) {
    struct Case {
        const char* name;
        bool autoplay;
        bool pauseFirst;
        // The media messages the receiver should get, in order. After a pause the PLAY is needed
        // again, because the pause came later than the load's autoplay.
        std::vector<std::string> sent;
        MediaPlayerState state;
    };
    const Case cases[] = {
        {"autoplay", true, false, {"LOAD"}, MediaPlayerState::playing},
        {"autoplay, then a pause",
         true,
         true,
         {"LOAD", "PAUSE", "PLAY"},
         MediaPlayerState::playing},
        {"no autoplay", false, false, {"LOAD", "PLAY"}, MediaPlayerState::playing},
    };
    setUp();
    auto client = connect()->remoteMediaClient();
    // The session's own GET_STATUS has to arrive before the first round empties the record, or it
    // could land among the messages compared below.
    ASSERT_TRUE(waitUntil([&] { return emulator->lastMedia("GET_STATUS").has_value(); }));
    MediaInformation information;
    information.contentURL = Url::parse("http://127.0.0.1:1/vod/master.m3u8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->received.clear();
        MediaLoadOptions options;
        options.autoplay = c.autoplay;
        auto load = client->loadMedia(information, options);
        if (c.pauseFirst)
            client->pause();
        auto play = client->play();
        // The PLAY completes even where it is not sent: it then shares the fate of the load it
        // rides on.
        EXPECT_EQ(await(play)->result, "complete");
        EXPECT_FALSE(load->isInProgress());
        // Gives a PLAY that should have stayed home the time to reach the emulator before the
        // record is compared.
        waitUntil([] { return false; }, 0.05);
        EXPECT_EQ(emulator->typesOn(mediaNs), c.sent);
        EXPECT_EQ(client->mediaStatus()->playerState, c.state);
    }
    // Behind an autoplay load that fails, the PLAY fails with it.
    emulator->failsLoads = true;
    client->loadMedia(information, {});
    // The other side of riding on the load: the caller of play hears of the failure and is not
    // left waiting.
    auto outcome = await(client->play());
    EXPECT_EQ(outcome->result, "fail");
}
