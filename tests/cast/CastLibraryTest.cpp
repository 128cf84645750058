// The cast contract's shared parts on the simulated library: discovery, sessions and their
// event order, custom channels, requests and the media client.
#include "zel/platform/cast/CastChannel.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel::platform;
using namespace zel::platform::cast;

namespace {

/// Writes every session and device event as a line.
class Recorder : public SessionManagerListener,
                 public DiscoveryManagerListener,
                 public RemoteMediaClientListener,
                 public CastRequestDelegate {
public:
    // One list serves all four interfaces, so the tests can compare the order of session, device,
    // media and request events with each other. Tests that do not care about the set-up clear it
    // first.
    std::vector<std::string> events;

    void sessionManagerWillStartSession(SessionManager&, const std::shared_ptr<Session>&) override {
        events.push_back("willStart");
    }
    void sessionManagerDidStartSession(SessionManager&, const std::shared_ptr<Session>&) override {
        events.push_back("didStart");
    }
    // The cast form of an event gets a line of its own, which makes it visible that it follows the
    // general form.
    void sessionManagerDidStartCastSession(SessionManager&,
                                           const std::shared_ptr<CastSession>&) override {
        events.push_back("didStartCast");
    }
    void sessionManagerWillEndSession(SessionManager&, const std::shared_ptr<Session>&) override {
        events.push_back("willEnd");
    }
    void sessionManagerWillEndCastSession(SessionManager&,
                                          const std::shared_ptr<CastSession>&) override {
        events.push_back("willEndCast");
    }
    void sessionManagerDidEndSession(SessionManager&, const std::shared_ptr<Session>&,
                                     const std::optional<CastError>& e) override {
        // Only the presence of an error is written down, not its code, so a plain end and a failed
        // one can be told apart.
        events.push_back(e ? "didEnd error" : "didEnd");
    }
    void sessionManagerDidEndCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                         const std::optional<CastError>& e) override {
        events.push_back(e ? "didEndCast error" : "didEndCast");
    }
    void sessionManagerDidFailToStartSession(SessionManager&, const std::shared_ptr<Session>&,
                                             const CastError&) override {
        events.push_back("didFail");
    }
    void sessionManagerDidFailToStartCastSession(SessionManager&,
                                                 const std::shared_ptr<CastSession>&,
                                                 const CastError&) override {
        events.push_back("didFailCast");
    }
    void sessionManagerDidSuspendSession(SessionManager&, const std::shared_ptr<Session>&,
                                         SuspendReason) override {
        events.push_back("didSuspend");
    }
    void sessionManagerDidSuspendCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                             SuspendReason) override {
        events.push_back("didSuspendCast");
    }
    void sessionManagerDidResumeSession(SessionManager&, const std::shared_ptr<Session>&) override {
        events.push_back("didResume");
    }
    void sessionManagerDidResumeCastSession(SessionManager&,
                                            const std::shared_ptr<CastSession>&) override {
        events.push_back("didResumeCast");
    }
    void sessionManagerCastSessionDidReceiveDeviceVolume(SessionManager&,
                                                         const std::shared_ptr<CastSession>&,
                                                         float v, bool m) override {
        // std::to_string writes six decimals, so 0.5 gives "0.500000" and the first three
        // characters give "0.5". This cuts rather than rounds: 0.57 would also read "0.5".
        events.push_back("deviceVolume " + std::to_string(v).substr(0, 3) + (m ? " muted" : ""));
    }
    void discoveryManagerDidInsertDevice(const std::shared_ptr<const Device>& d,
                                         std::size_t i) override {
        // The index is the device's place in the list as reported with this event; later removals
        // can shift it.
        events.push_back("insert " + d->deviceID + " " + std::to_string(i));
    }
    void discoveryManagerDidRemoveDevice(const std::shared_ptr<const Device>& d,
                                         std::size_t i) override {
        events.push_back("remove " + d->deviceID + " " + std::to_string(i));
    }
    void discoveryManagerDidUpdateDeviceList() override { events.push_back("list"); }
    void remoteMediaClientDidUpdateMediaStatus(RemoteMediaClient&,
                                               const std::optional<MediaStatus>& s) override {
        // An empty status is an event too, and gets a line that differs from that of any session
        // id.
        events.push_back(s ? "status " + std::to_string(s->mediaSessionID) : "status none");
    }
    void requestDidComplete(CastRequest&) override { events.push_back("complete"); }
    void requestDidFail(CastRequest&, const CastError& e) override {
        events.push_back("fail " + std::string(toString(e.code)));
    }
    void requestDidAbort(CastRequest&) override { events.push_back("abort"); }
};

// Keeps the text that arrives for its namespace. Sending and the connection state are left to the
// base class.
class Channel : public CastChannel {
public:
    using CastChannel::CastChannel;
    std::vector<std::string> received;
    void didReceiveTextMessage(const std::string& m) override { received.push_back(m); }
};

class CastLibraryTest : public ::testing::Test {
protected:
    // The recorder is added before discovery starts and before any test adds a device, so no
    // device event is missed. The context can be set up just once per library, which is why its
    // result is checked here.
    CastLibraryTest() {
        RunLoop::setMain(loop);
        library = SimCastLibrary::install();
        CastOptions options;
        options.discoveryCriteria.applicationID = "APP";
        EXPECT_TRUE(CastContext::setSharedInstance(options));
        context = CastContext::sharedInstance();
        context->sessionManager().addListener(recorder);
        context->discoveryManager().addListener(recorder);
        context->discoveryManager().startDiscovery();
    }
    // Taking the library away also drops the shared context, so the next test can set up its own.
    ~CastLibraryTest() override {
        CastLibrary::setShared(nullptr);
        RunLoop::setMain(nullptr);
    }

    // Brings a test to a running session: the first loop run delivers the discovery of the device,
    // the second completes the connection. The recorder then already holds "insert", "list",
    // "willStart", "didStart" and "didStartCast".
    std::shared_ptr<SimReceiver> connected(const std::string& id = "tv") {
        auto receiver = library->addDevice(id, "Living room");
        loop->runUntilIdle();
        EXPECT_TRUE(context->sessionManager().startSession(receiver->device()));
        loop->runUntilIdle();
        return receiver;
    }

    // Declared first, so it exists before the constructor body makes it the main loop and is
    // destroyed after the other members.
    std::shared_ptr<VirtualRunLoop> loop = VirtualRunLoop::create();
    std::shared_ptr<SimCastLibrary> library;
    std::shared_ptr<CastContext> context;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

TEST_F(CastLibraryTest, TheSharedContextIsSetUpOncePerLibrary) {
    // The second set-up is refused and leaves the first options in place, as the application id
    // below shows.
    EXPECT_FALSE(CastContext::setSharedInstance({}));
    EXPECT_EQ(library->setUpOptions()->discoveryCriteria.applicationID, "APP");
    CastLibrary::setShared(nullptr);
    EXPECT_FALSE(CastContext::isSharedInstanceInitialized());
    EXPECT_FALSE(CastContext::setSharedInstance({})) << "no library installed";
}

TEST_F(CastLibraryTest, DiscoveryReportsEachChangeThenTheListAndReadsBeyondTheEndAsNull) {
    // Both devices are added before the loop runs, yet each insertion is followed by its own
    // "list" event; changes are not gathered into one.
    library->addDevice("a", "A");
    library->addDevice("b", "B");
    EXPECT_EQ(context->discoveryManager().deviceCount(), 0u) << "events arrive on the loop";
    loop->runUntilIdle();
    library->removeDevice("a");
    loop->runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"insert a 0", "list", "insert b 1",
                                                          "list", "remove a 0", "list"}));
    auto& discovery = context->discoveryManager();
    ASSERT_EQ(discovery.deviceCount(), 1u);
    // Removing "a" moved "b" from index 1 to 0, so index 1 now lies beyond the end and reads as
    // null.
    EXPECT_EQ(discovery.device(0)->deviceID, "b");
    EXPECT_FALSE(discovery.device(1));
}

TEST_F(CastLibraryTest, CastStateFollowsDevicesAndTheSessionManager) {
    EXPECT_EQ(context->castState(), CastState::noDevicesAvailable);
    auto receiver = library->addDevice("tv", "TV");
    // The delay holds the connection open in virtual time. Running the loop until idle does not
    // move the clock, so the state stays at connecting until advance(2.0) lets the two seconds
    // pass.
    receiver->script.connectDelay = 2.0;
    loop->runUntilIdle();
    EXPECT_EQ(context->castState(), CastState::notConnected);
    context->sessionManager().startSession(receiver->device());
    loop->runUntilIdle();
    EXPECT_EQ(context->castState(), CastState::connecting);
    loop->advance(2.0);
    EXPECT_EQ(context->castState(), CastState::connected);
    library->removeDevice("tv");
    loop->runUntilIdle();
    EXPECT_EQ(context->castState(), CastState::connected) << "the session outlives discovery";
}

TEST_F(CastLibraryTest, SessionEventsComeInBothFormsGeneralFirst) {
    auto receiver = connected();
    auto& manager = context->sessionManager();
    ASSERT_TRUE(manager.currentCastSession());
    EXPECT_EQ(manager.currentCastSession()->device()->friendlyName, "Living room");
    // The receiver suspends and resumes the session, and the loop runs between the two so that the
    // state in the middle can be checked. Resuming reports "didResume" and not a new start.
    receiver->suspendSession();
    loop->runUntilIdle();
    EXPECT_FALSE(manager.currentSession()) << "a suspended session is not current";
    receiver->resumeSession();
    loop->runUntilIdle();
    EXPECT_TRUE(manager.endSession());
    loop->runUntilIdle();
    // A refused end reports nothing, so the list below holds a single set of ending events.
    EXPECT_FALSE(manager.endSession()) << "no session left";
    EXPECT_EQ(recorder->events, (std::vector<std::string>{
                                    "insert tv 0", "list", "willStart", "didStart", "didStartCast",
                                    "didSuspend", "didSuspendCast", "didResume", "didResumeCast",
                                    "willEnd", "willEndCast", "didEnd", "didEndCast"}));
}

TEST_F(CastLibraryTest, RefusedFailedAndReceiverEndedSessions) {
    auto receiver = library->addDevice("tv", "TV");
    loop->runUntilIdle();
    recorder->events.clear();
    auto& manager = context->sessionManager();

    // A refusal is known at once from the return value and leaves no event behind: the list below
    // begins with the "willStart" of the next attempt.
    receiver->script.refusesSessions = true;
    EXPECT_FALSE(manager.startSession(receiver->device()));
    receiver->script.refusesSessions = false;
    // Here the start is accepted and fails later on the loop, so startSession returns true and the
    // failure arrives as an event. The second start, made while the first is pending, is refused
    // and adds no event.
    receiver->script.connectError = CastError{CastErrorCode::timeout, "no answer"};
    EXPECT_TRUE(manager.startSession(receiver->device()));
    EXPECT_FALSE(manager.startSession(receiver->device())) << "one start at a time";
    loop->runUntilIdle();
    EXPECT_EQ(manager.connectionState(), ConnectionState::disconnected);

    receiver->script.connectError.reset();
    manager.startSession(receiver->device());
    loop->runUntilIdle();
    // When the receiver ends the session there is no "willEnd", since the end has already
    // happened; the error reaches both forms of "didEnd".
    receiver->endSession(CastError{CastErrorCode::disconnected, "gone"});
    loop->runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willStart", "didFail", "didFailCast",
                                                          "willStart", "didStart", "didStartCast",
                                                          "didEnd error", "didEndCast error"}));
}

TEST_F(CastLibraryTest, ChannelsCarryTextBothWaysWhileAttached) {
    auto receiver = connected();
    auto session = context->sessionManager().currentCastSession();
    auto channel = std::make_shared<Channel>("urn:x-cast:test");
    auto other = std::make_shared<Channel>("urn:x-cast:other");
    EXPECT_FALSE(channel->sendTextMessage("early")) << "not attached";
    EXPECT_TRUE(session->addChannel(channel));
    // The same channel cannot be attached twice, while one with another namespace can join it.
    EXPECT_FALSE(session->addChannel(channel));
    EXPECT_TRUE(session->addChannel(other));
    EXPECT_TRUE(channel->isConnected());
    EXPECT_TRUE(channel->sendTextMessage(R"({"a":1})"));
    // Messages are handed out by namespace, so `other` must stay empty although it is attached to
    // the same session.
    receiver->sendMessage("urn:x-cast:test", "hello");
    loop->runUntilIdle();
    // Only the message sent while attached is there; the "early" one never reached the receiver.
    EXPECT_EQ(receiver->messages, (std::vector<std::pair<std::string, std::string>>{
                                      {"urn:x-cast:test", R"({"a":1})"}}));
    EXPECT_EQ(channel->received, std::vector<std::string>{"hello"});
    EXPECT_TRUE(other->received.empty());

    context->sessionManager().endSession();
    loop->runUntilIdle();
    EXPECT_FALSE(channel->isConnected()) << "an ended session lets its channels go";
    // The test still holds the session object, but once ended it takes no more channels.
    EXPECT_FALSE(session->addChannel(channel));
}

TEST_F(CastLibraryTest, RequestsEndOnceWithTheReceiversAnswer) {
    auto receiver = connected();
    auto client = context->sessionManager().currentCastSession()->remoteMediaClient();
    ASSERT_TRUE(client);
    // The recorder is both the client's listener and the delegate of the requests, so status
    // updates and request results end up in one order.
    client->addListener(recorder);
    recorder->events.clear();

    auto play = client->play();
    // The delegate can be set after the command was issued because the answer comes through the
    // loop, which has not run yet.
    play->setDelegate(recorder);
    loop->runUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"fail invalidRequest"})
        << "nothing to play yet";

    recorder->events.clear();
    MediaInformation media;
    media.contentURL = Url::parse("https://cdn.example.com/a.m3u8");
    media.streamType = MediaStreamType::live;
    MediaLoadOptions options;
    options.playPosition = 12.0;
    auto load = client->loadMedia(media, options);
    load->setDelegate(recorder);
    loop->runUntilIdle();
    // The new status arrives before the request completes, so a delegate told of completion can
    // already read the loaded media from the client.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"status 1", "complete"}));
    EXPECT_TRUE(client->isPlayingLiveStream());
    EXPECT_EQ(client->mediaStatus()->streamPosition, 12.0);
    // The load has already completed, so aborting it now must add no event.
    load->abort();
    EXPECT_EQ(recorder->events.size(), 2u) << "a request ends once";

    recorder->events.clear();
    // Without an answer the load stays pending until the session ends. The seek is left open in
    // the same way, but it has no delegate, so the one "abort" in the list is the load's.
    receiver->script.answersLoads = false;
    load = client->loadMedia(media, options);
    load->setDelegate(recorder);
    receiver->script.answersCommands = false;
    client->seek({});
    context->sessionManager().endSession();
    loop->runUntilIdle();
    // Pending requests are aborted after the two "will end" events and before the first "didEnd",
    // so no request is still open when listeners hear that the session is over.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"willEnd", "willEndCast", "abort", "didEnd", "didEndCast"}))
        << "what is pending when the session ends is aborted";
    // The receiver counts each command it was sent, including the play it rejected and the load
    // and seek it left unanswered.
    EXPECT_EQ(receiver->commands, (std::vector<std::string>{"play", "load", "load", "seek"}));
}

TEST_F(CastLibraryTest, ReceiverStatusesReachListenersIncludingNone) {
    auto receiver = connected();
    auto client = context->sessionManager().currentCastSession()->remoteMediaClient();
    client->addListener(recorder);
    recorder->events.clear();
    MediaStatus status;
    status.mediaSessionID = 7;
    // All three changes are queued before the loop runs and must arrive separately and in the
    // order sent. The empty status comes last of the two, so the client ends up with none.
    receiver->sendStatus(status);
    receiver->sendStatus(std::nullopt);
    receiver->setDeviceVolume(0.5f, true);
    loop->runUntilIdle();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"status 7", "status none", "deviceVolume 0.5 muted"}));
    EXPECT_FALSE(client->mediaStatus());
    EXPECT_TRUE(context->sessionManager().currentCastSession()->currentDeviceMuted());
}

TEST_F(CastLibraryTest, ListenersAreHeldWeaklyAndOnce) {
    auto& manager = context->sessionManager();
    auto other = std::make_shared<Recorder>();
    manager.addListener(other);
    // The fixture has already added this recorder, so adding it again must have no effect; a
    // second entry would make the count of "didStart" 2.
    manager.addListener(recorder);
    // This drops the only owner of `other`. The manager must neither keep it alive nor call it
    // when the session below starts.
    other.reset();
    connected();
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "didStart"), 1);
    // Removal goes by the raw pointer, so a caller needs no shared pointer to take its listener
    // out.
    manager.removeListener(recorder.get());
    EXPECT_FALSE(manager.hasListener(recorder.get()));
}
