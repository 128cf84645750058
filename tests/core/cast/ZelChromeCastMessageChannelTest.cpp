/*
 * Checks how messages from a simulated receiver reach their observers and how failures become
 * error codes. A shared provider hands out one channel per namespace, the channel attaches itself
 * to the running cast session, and its observers get the raw bytes. The error listener sits on the
 * heartbeat channel and on the session events and publishes what goes wrong through an observable.
 * What the receiver sends is delivered when the simulated loop runs, so the tests send first, run
 * the loop and then look at what was recorded.
 */
#include "CastTestSupport.hpp"

#include "zel/cast/ZelChromeCastErrorListener.hpp"
#include "zel/cast/ZelChromeCastMessageChannel.hpp"
#include "zel/platform/rx/Disposable.hpp"

using namespace zel;
using zel::test::CastTest;

namespace {

// Turns each message into one line of namespace, space and text, so a comparison shows both where
// a message came from and what it said.
class MessageRecorder : public ZelChromecastMessageChannelObserver {
public:
    std::vector<std::string> messages;
    void messageChannelReceivedMessage(ZelChromeCastMessageChannel& channel,
                                       const std::vector<std::uint8_t>& data) override {
        messages.push_back(channel.protocolNamespace() + " " +
                           std::string(data.begin(), data.end()));
    }
};

const std::string positions = "urn:x-cast:zelpy.streamPositionData";
const std::string heartbeat = "urn:x-cast:zelpy.heartbeat";

} // namespace

TEST_F(CastTest, OneChannelPerNamespaceExactlyAsWritten) {
    auto& provider = ZelChromeCastMessageChannelProvider::sharedInstance();
    auto channel = provider.getChannel(positions);
    EXPECT_EQ(provider.getChannel(positions), channel);
    // Differs only in the capitals P and D. Spelling is significant, so this is a different
    // channel and not another way to reach the same one.
    EXPECT_NE(provider.getChannel("urn:x-cast:zelpy.streampositiondata"), channel);
    EXPECT_EQ(channel->protocolNamespace(), positions);
}

TEST_F(CastTest, AChannelFollowsEveryCastSessionAndHandsMessagesToItsObservers) {
    // Made before any session: attached when the next one starts.
    auto channel = ZelChromeCastMessageChannelProvider::sharedInstance().getChannel(positions);
    auto observer = std::make_shared<MessageRecorder>();
    auto second = std::make_shared<MessageRecorder>();
    channel->add(observer);
    // Adding the same observer twice must not double its messages: the one message below is
    // recorded once.
    channel->add(observer);
    connect();
    tv->sendMessage(positions, R"({"currentTime":1})");
    // Sent in a namespace this channel does not serve, so it must not turn up in the recorder.
    tv->sendMessage("urn:x-cast:other", "{}");
    sim.runUntilIdle();
    EXPECT_EQ(observer->messages, std::vector<std::string>{positions + R"( {"currentTime":1})"});

    // Suspended and resumed: the same channel receives again.
    tv->suspendSession();
    sim.runUntilIdle();
    EXPECT_FALSE(channel->isConnected());
    tv->resumeSession();
    // Joins after the resume, which is why it ends with one message where the first observer has
    // two.
    channel->add(second);
    // The loop has not run since the resume. The channel must be attached again by the time this
    // message is delivered, or it would be lost.
    tv->sendMessage(positions, "2");
    sim.runUntilIdle();
    EXPECT_EQ(observer->messages.size(), 2u);
    EXPECT_EQ(second->messages.size(), 1u);

    // A released observer drops out; without observers a message is dropped.
    second.reset();
    channel->remove(observer);
    tv->sendMessage(positions, "3");
    sim.runUntilIdle();
    EXPECT_EQ(observer->messages.size(), 2u);
}

TEST_F(CastTest, AChannelMadeDuringASessionReceivesAtOnce) {
    connect();
    auto channel = ZelChromeCastMessageChannelProvider::sharedInstance().getChannel(heartbeat);
    auto observer = std::make_shared<MessageRecorder>();
    channel->add(observer);
    // Checked before the loop runs: a channel made while a session is on is attached as part of
    // being made.
    EXPECT_TRUE(channel->isConnected());
    tv->sendMessage(heartbeat, R"({"code":100})");
    sim.runUntilIdle();
    EXPECT_EQ(observer->messages.size(), 1u);
}

TEST_F(CastTest, ErrorListenerPublishesHeartbeatFailuresThenGoesQuiet) {
    connect();
    auto listener = ZelChromeCastErrorListener::create();
    std::vector<std::int64_t> seen;
    platform::rx::DisposeBag bag;
    // Subscribing delivers the current value at once. An empty error is noted as 0, so the
    // sequence starts with 0 before anything has failed.
    bag.insert(listener->errorObservable().subscribe(
        [&](const std::optional<ZelError>& e) { seen.push_back(e ? e->code() : 0); }));
    EXPECT_EQ(seen, std::vector<std::int64_t>{0}) << "none until a failure";

    // Two messages before the loop runs: two errors, then silence.
    tv->sendMessage(heartbeat, R"({"code":100})");
    // Text that cannot be parsed counts as a failure too and gives 1200, while the code 100 above
    // gives 1202.
    tv->sendMessage(heartbeat, "not json");
    sim.runUntilIdle();
    // The listener has stopped by now, so neither this message nor the failed end of the session
    // adds an entry.
    tv->sendMessage(heartbeat, R"({"code":100})");
    tv->endSession(platform::cast::CastError{platform::cast::CastErrorCode::disconnected, ""});
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1202, 1200}));

    // Listening again: a session that ends with an error is one 1200.
    listener->setupObservers();
    listener->setupObservers();
    // Two calls to set up must leave one registration; a second entry would publish each later
    // failure twice.
    EXPECT_EQ(listener->channel()->observerEntryCount(), 1u);
    // The earlier session has ended, so a new one is needed before it can fail.
    connect();
    tv->endSession(platform::cast::CastError{platform::cast::CastErrorCode::disconnected, ""});
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1202, 1200, 1200}));
}

// Tells a session ended on purpose, which stays silent, from one that fails to start, which gives
// 1200.
TEST_F(CastTest, ErrorListenerReportsStartFailuresButNotNormalEnds) {
    auto listener = ZelChromeCastErrorListener::create();
    std::vector<std::int64_t> seen;
    platform::rx::DisposeBag bag;
    bag.insert(listener->errorObservable().subscribe(
        [&](const std::optional<ZelError>& e) { seen.push_back(e ? e->code() : 0); }));
    connect();
    manager().endSession();
    sim.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::int64_t>{0}) << "a normal end is no failure";

    tv->script.connectError = platform::cast::CastError{platform::cast::CastErrorCode::timeout, ""};
    manager().startSession(tv->device());
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1200})) << "one failure, one error";

    // Stopped by its owner: nothing more, the last error stays.
    listener->setupObservers();
    listener->removeObservers();
    manager().startSession(tv->device());
    sim.runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
    std::vector<std::int64_t> late;
    // A subscriber that comes late gets the last error straight away, even though the listener no
    // longer observes anything.
    bag.insert(listener->errorObservable().subscribe(
        [&](const std::optional<ZelError>& e) { late.push_back(e ? e->code() : 0); }));
    EXPECT_EQ(late, std::vector<std::int64_t>{1200});
}
