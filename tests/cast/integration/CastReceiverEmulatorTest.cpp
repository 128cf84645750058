// The receiver emulator (a program we ship as zelplayer-receiver) as a sender meets it: a raw
// cast connection that sends what it likes, including what no well-behaved sender would.
#include "zel/testing/cast/CastReceiverEmulator.hpp"
#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/testing/platform/VirtualClockGLibLoop.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zel::platform;
using zel::platform::av::MediaBackend;
using namespace zel::platform::cast::sender;
using nlohmann::json;
using zel::test::CastReceiverEmulator;

namespace {

constexpr const char* emulatorConnectionNs = "urn:x-cast:com.google.cast.tp.connection";
constexpr const char* emulatorReceiverNs = "urn:x-cast:com.google.cast.receiver";
constexpr const char* emulatorMediaNs = "urn:x-cast:com.google.cast.media";
constexpr const char* heartbeatNs = "urn:x-cast:com.google.cast.tp.heartbeat";
constexpr const char* positionNs = "urn:x-cast:zelpy.streamPositionData";

/// One sender on a raw cast connection: it sends what the test says and keeps what it hears.
struct RawSender {
    std::string id;
    std::shared_ptr<CastSocket> socket;
    std::vector<CastWireMessage> heard;
    bool closed = false;

    void send(const std::string& to, const std::string& ns, const std::string& payload) {
        ASSERT_TRUE(socket && socket->send(CastWireMessage{id, to, ns, false, payload}));
    }
    /// The payloads heard on `ns` from `from` on, as JSON, with their destinations.
    std::vector<std::pair<std::string, json>> on(const std::string& ns,
                                                 std::size_t from = 0) const {
        std::vector<std::pair<std::string, json>> out;
        for (auto i = from; i < heard.size(); ++i)
            if (heard[i].protocolNamespace == ns)
                out.emplace_back(heard[i].destinationID,
                                 json::parse(heard[i].payload, nullptr, false));
        return out;
    }
};

class CastReceiverEmulatorTest : public ::testing::Test {
protected:
    CastReceiverEmulatorTest() {
        loop = VirtualClockGLibLoop::create();
        RunLoop::setMain(loop);
    }
    ~CastReceiverEmulatorTest() override {
        for (auto& sender : senders)
            if (sender->socket)
                sender->socket->close();
        senders.clear();
        if (emulator)
            emulator->stop();
        emulator.reset();
        EXPECT_TRUE(loop->runUntil([] { return CastSocket::pendingOperations() == 0; }, 5));
        RunLoop::setMain(nullptr);
        MediaBackend::setShared(nullptr);
    }

    void start(CastReceiverEmulator::Options options = {}) {
        emulator = CastReceiverEmulator::start(options);
        ASSERT_TRUE(emulator);
    }
    /// A sender connected to the platform.
    RawSender& connect(const std::string& id = "sender-1") {
        if (!emulator)
            start();
        auto sender = std::make_shared<RawSender>();
        sender->id = id;
        senders.push_back(sender);
        CastSocket::Handlers handlers;
        std::weak_ptr<RawSender> weak = sender;
        handlers.message = [weak](CastWireMessage message) {
            if (auto s = weak.lock())
                s->heard.push_back(std::move(message));
        };
        handlers.closed = [weak](const std::string&) {
            if (auto s = weak.lock())
                s->closed = true;
        };
        bool connected = false;
        sender->socket = CastSocket::connect("127.0.0.1", emulator->port(), 5, std::move(handlers),
                                             [&] { connected = true; });
        EXPECT_TRUE(loop->runUntil([&] { return connected || sender->closed; }, 5));
        EXPECT_TRUE(connected);
        sender->send("receiver-0", emulatorConnectionNs, R"({"type":"CONNECT"})");
        return *sender;
    }
    /// Sends and waits for the first message on `ns` after it.
    /// Sends and waits for the answer: the message on `ns` addressed to this sender with the
    /// request's id (0 for a request without one); broadcasts go to "*".
    json ask(RawSender& sender, const std::string& to, const std::string& ns,
             const std::string& payload) {
        const auto before = sender.heard.size();
        const auto request = json::parse(payload, nullptr, false);
        const auto id = request.is_object() && request.contains("requestId") &&
                                request["requestId"].is_number_integer()
                            ? request["requestId"].get<std::int64_t>()
                            : 0;
        sender.send(to, ns, payload);
        json answer;
        const auto answered = [&] {
            for (const auto& [destination, message] : sender.on(ns, before))
                if (destination == sender.id && message.is_object() &&
                    message.value("requestId", std::int64_t{-1}) == id) {
                    answer = message;
                    return true;
                }
            return false;
        };
        loop->runUntil(answered, 5);
        return answer;
    }
    /// Everything the emulator sent this sender before now has arrived: a connection delivers
    /// in order, so the answer to a new request comes after it.
    void drain(RawSender& sender) {
        ask(sender, "receiver-0", emulatorReceiverNs, R"({"type":"GET_STATUS","requestId":999})");
    }
    /// Launches (or joins) "APP" and connects to it; returns its transport.
    std::string launch(RawSender& sender) {
        const auto status = ask(sender, "receiver-0", emulatorReceiverNs,
                                R"({"type":"LAUNCH","appId":"APP","requestId":1})");
        const auto transport =
            status["status"]["applications"][0]["transportId"].get<std::string>();
        sender.send(transport, emulatorConnectionNs, R"({"type":"CONNECT"})");
        return transport;
    }

    std::shared_ptr<VirtualClockGLibLoop> loop;
    std::shared_ptr<CastReceiverEmulator> emulator;
    std::vector<std::shared_ptr<RawSender>> senders;
};

} // namespace

// Messages it cannot read get the protocol's error reply with a reason; the emulator goes on
// and still answers a good request on the same connection afterwards.
TEST_F(CastReceiverEmulatorTest, UnreadableMessagesGetAnErrorReplyAndChangeNothing) {
    struct Case {
        const char* name;
        bool toApplication;
        const char* payload;
        const char* type;
        const char* reason;
    };
    const Case cases[] = {
        {"a numeric type", false, R"({"type":7,"requestId":11})", "INVALID_REQUEST",
         "INVALID_COMMAND"},
        {"no object", false, R"([1,2])", "INVALID_REQUEST", "INVALID_COMMAND"},
        {"no JSON", false, "{not json", "INVALID_REQUEST", "INVALID_COMMAND"},
        {"an unknown request", false, R"({"type":"REBOOT","requestId":12})", "INVALID_REQUEST",
         "INVALID_COMMAND"},
        {"a volume level that is text", false,
         R"({"type":"SET_VOLUME","requestId":13,"volume":{"level":"loud"}})", "INVALID_REQUEST",
         "INVALID_PARAMS"},
        {"a launch without an application", false, R"({"type":"LAUNCH","requestId":14})",
         "LAUNCH_ERROR", "BAD_PARAMETER"},
        {"a media type that is a number", true, R"({"type":7,"requestId":21})", "INVALID_REQUEST",
         "INVALID_COMMAND"},
        {"a numeric content id", true, R"({"type":"LOAD","requestId":22,"media":{"contentId":42}})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
        {"autoplay as text", true,
         R"({"type":"LOAD","requestId":23,"media":{"contentId":"http://127.0.0.1:1/a.m3u8"},"autoplay":"yes"})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
        {"a numeric stream type", true,
         R"({"type":"LOAD","requestId":24,"media":{"contentId":"x","streamType":1}})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
        {"a start position that is text", true,
         R"({"type":"LOAD","requestId":25,"media":{"contentId":"x"},"currentTime":"10"})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
        {"a numeric resume state", true,
         R"({"type":"SEEK","requestId":26,"mediaSessionId":1,"currentTime":5,"resumeState":3})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
        {"a seek position that is text", true,
         R"({"type":"SEEK","requestId":27,"mediaSessionId":1,"currentTime":"5"})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
        {"a media volume that is text", true,
         R"({"type":"SET_VOLUME","requestId":28,"mediaSessionId":1,"volume":{"muted":"no"}})",
         "INVALID_REQUEST", "INVALID_PARAMS"},
    };
    auto& sender = connect();
    const auto transport = launch(sender);
    const auto loaded = ask(
        sender, transport, emulatorMediaNs,
        R"({"type":"LOAD","requestId":2,"media":{"contentId":"http://127.0.0.1:1/a.m3u8"},"currentTime":30})");
    ASSERT_EQ(loaded["type"], "MEDIA_STATUS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = ask(sender, c.toApplication ? transport : "receiver-0",
                                c.toApplication ? emulatorMediaNs : emulatorReceiverNs, c.payload);
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(answer.value("type", ""), c.type);
        EXPECT_EQ(answer.value("reason", ""), c.reason);
        const auto sent = json::parse(c.payload, nullptr, false);
        const auto id = sent.is_object() ? sent.value("requestId", 0) : 0;
        EXPECT_EQ(answer.value("requestId", -1), id);
        // The media stays as the good load left it.
        ASSERT_TRUE(emulator->media());
        EXPECT_EQ(emulator->media()->currentTime, 30);
        EXPECT_EQ(emulator->media()->playerState, "PLAYING");
        EXPECT_EQ(emulator->media()->contentURL, "http://127.0.0.1:1/a.m3u8");
        EXPECT_EQ(emulator->runningApplication(), "APP");
    }
    const auto status =
        ask(sender, transport, emulatorMediaNs, R"({"type":"GET_STATUS","requestId":3})");
    EXPECT_EQ(status["type"], "MEDIA_STATUS");
    EXPECT_EQ(status["requestId"], 3);
    EXPECT_FALSE(sender.closed);
}

// Answers go to the requester with its request id; what changed goes to every sender of the
// application, the requester included, as a broadcast after the answer (destination "*", no
// request id): independent senders take the media session from broadcasts alone. A status
// request changes nothing and is answered only.
TEST_F(CastReceiverEmulatorTest, AnswersToTheRequesterChangesToEveryone) {
    auto& first = connect("sender-1");
    auto& second = connect("sender-2");
    const auto transport = launch(first);
    ASSERT_EQ(launch(second), transport);
    drain(second);
    const auto secondBefore = second.heard.size();

    const auto loaded = ask(first, transport, emulatorMediaNs,
                            R"({"type":"LOAD","requestId":5,"media":{"contentId":"x"}})");
    EXPECT_EQ(loaded["requestId"], 5);
    drain(first);
    const auto heardByRequester = first.on(emulatorMediaNs);
    ASSERT_EQ(heardByRequester.size(), 2u);
    EXPECT_EQ(heardByRequester[0].first, "sender-1");
    EXPECT_EQ(heardByRequester[1].first, "*");
    EXPECT_EQ(heardByRequester[1].second["requestId"], 0);
    EXPECT_EQ(heardByRequester[1].second["status"][0]["playerState"], "PLAYING");
    ASSERT_TRUE(
        loop->runUntil([&] { return !second.on(emulatorMediaNs, secondBefore).empty(); }, 5));
    auto broadcast = second.on(emulatorMediaNs, secondBefore);
    ASSERT_EQ(broadcast.size(), 1u);
    EXPECT_EQ(broadcast[0].first, "*");
    EXPECT_EQ(broadcast[0].second["requestId"], 0);
    EXPECT_EQ(broadcast[0].second["status"][0]["playerState"], "PLAYING");

    // The device volume: the answer to its sender, the news to everyone.
    const auto secondReceiverBefore = second.on(emulatorReceiverNs).size();
    const auto firstReceiverBefore = first.heard.size();
    const auto volume = ask(first, "receiver-0", emulatorReceiverNs,
                            R"({"type":"SET_VOLUME","requestId":8,"volume":{"level":0.25}})");
    EXPECT_EQ(volume["status"]["volume"]["level"], 0.25);
    ASSERT_TRUE(loop->runUntil(
        [&] { return second.on(emulatorReceiverNs).size() > secondReceiverBefore; }, 5));
    EXPECT_EQ(second.on(emulatorReceiverNs).back().first, "*");
    EXPECT_EQ(second.on(emulatorReceiverNs).back().second["requestId"], 0);
    drain(first);
    const auto firstReceiver = first.on(emulatorReceiverNs, firstReceiverBefore);
    ASSERT_EQ(firstReceiver.size(), 3u) << "the answer, the broadcast, the drain's answer";
    EXPECT_EQ(firstReceiver[1].first, "*");
    EXPECT_EQ(firstReceiver[1].second["status"]["volume"]["level"], 0.25);

    // A status request and a pause from the second sender: the first hears only the pause.
    const auto firstBefore = first.on(emulatorMediaNs).size();
    EXPECT_EQ(ask(second, transport, emulatorMediaNs,
                  R"({"type":"GET_STATUS","requestId":6})")["requestId"],
              6);
    const auto session = broadcast[0].second["status"][0]["mediaSessionId"].get<int>();
    const auto paused =
        ask(second, transport, emulatorMediaNs,
            R"({"type":"PAUSE","requestId":7,"mediaSessionId":)" + std::to_string(session) + "}");
    EXPECT_EQ(paused["requestId"], 7);
    drain(first);
    const auto heardByFirst = first.on(emulatorMediaNs);
    ASSERT_EQ(heardByFirst.size(), firstBefore + 1);
    EXPECT_EQ(heardByFirst.back().first, "*");
    EXPECT_EQ(heardByFirst.back().second["status"][0]["playerState"], "PAUSED");
}

// In play mode the emulator reports the player: while it plays, its position goes to every
// sender as it moves, with the duration the player knows, in the media status and in the
// stream-position message; paused, nothing is sent; after STOP the IDLE status goes out once.
TEST_F(CastReceiverEmulatorTest, PlayModeSendsAStatusWhenSomethingChanged) {
    auto backend = zel::platform::av::SimMediaBackend::create();
    zel::platform::av::SimMediaScript script;
    script.duration = 60;
    backend->script("http://127.0.0.1:1/vod.m3u8", script);
    MediaBackend::setShared(backend);
    CastReceiverEmulator::Options options;
    options.playMode = true;
    start(options);
    auto& controller = connect("sender-1");
    auto& watcher = connect("sender-2");
    const auto transport = launch(controller);
    launch(watcher);
    const auto loaded =
        ask(controller, transport, emulatorMediaNs,
            R"({"type":"LOAD","requestId":2,"media":{"contentId":"http://127.0.0.1:1/vod.m3u8"}})");
    const auto session = loaded["status"][0]["mediaSessionId"].get<int>();
    drain(watcher);

    // Playing: a broadcast a second, each with the position and the duration.
    auto before = watcher.on(emulatorMediaNs).size();
    for (int second = 1; second <= 3; ++second) {
        loop->advance(1.0);
        drain(watcher);
    }
    auto statuses = watcher.on(emulatorMediaNs);
    ASSERT_EQ(statuses.size(), before + 3);
    EXPECT_EQ(statuses.back().first, "*");
    EXPECT_EQ(statuses.back().second["status"][0]["playerState"], "PLAYING");
    EXPECT_NEAR(statuses.back().second["status"][0]["currentTime"].get<double>(), 3.0, 0.5);
    EXPECT_EQ(statuses.back().second["status"][0]["media"]["duration"], 60.0);
    const auto positions = watcher.on(positionNs);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back().second["details"]["duration"], 60.0);

    // Paused: the answer, one broadcast to the other sender, then silence.
    ask(controller, transport, emulatorMediaNs,
        R"({"type":"PAUSE","requestId":3,"mediaSessionId":)" + std::to_string(session) + "}");
    loop->advance(3.0);
    drain(watcher);
    before = watcher.on(emulatorMediaNs).size();
    loop->advance(3.0);
    drain(watcher);
    EXPECT_EQ(watcher.on(emulatorMediaNs).size(), before) << "nothing changed while paused";
    EXPECT_EQ(watcher.on(emulatorMediaNs).back().second["status"][0]["playerState"], "PAUSED");

    // Stopped: IDLE once.
    before = watcher.on(emulatorMediaNs).size();
    const auto stopped =
        ask(controller, transport, emulatorMediaNs,
            R"({"type":"STOP","requestId":4,"mediaSessionId":)" + std::to_string(session) + "}");
    EXPECT_EQ(stopped["status"][0]["playerState"], "IDLE");
    for (int second = 1; second <= 3; ++second) {
        loop->advance(1.0);
        drain(watcher);
    }
    statuses = watcher.on(emulatorMediaNs);
    ASSERT_EQ(statuses.size(), before + 1) << "one IDLE status, not one a second";
    EXPECT_EQ(statuses.back().second["status"][0]["playerState"], "IDLE");
    EXPECT_EQ(statuses.back().second["status"][0]["idleReason"], "CANCELLED");
}

// Manners of a receiver: the application hears only connected senders, availability is
// answered, idle senders are pinged and a silent one is hung up on.
TEST_F(CastReceiverEmulatorTest, ProtocolManners) {
    auto& stranger = connect("sender-1");
    auto& member = connect("sender-2");
    const auto transport = launch(member);

    // A LOAD from a sender without a virtual connection to the application is refused.
    const auto strangerBefore = stranger.heard.size();
    stranger.send(transport, emulatorMediaNs,
                  R"({"type":"LOAD","requestId":2,"media":{"contentId":"x"}})");
    drain(stranger);
    EXPECT_TRUE(stranger.on(emulatorMediaNs, strangerBefore).empty());
    EXPECT_FALSE(emulator->media());

    const auto availability =
        ask(stranger, "receiver-0", emulatorReceiverNs,
            R"({"type":"GET_APP_AVAILABILITY","requestId":3,"appId":["APP","OTHER"]})");
    EXPECT_EQ(availability["responseType"], "GET_APP_AVAILABILITY");
    EXPECT_EQ(availability["requestId"], 3);
    EXPECT_EQ(availability["availability"],
              (json{{"APP", "APP_AVAILABLE"}, {"OTHER", "APP_AVAILABLE"}}));

    // Five idle seconds bring a PING; a PONG keeps the connection, silence ends it.
    const auto pingsBefore = member.on(heartbeatNs).size();
    loop->advance(5.0);
    drain(stranger);
    ASSERT_TRUE(loop->runUntil([&] { return member.on(heartbeatNs).size() > pingsBefore; }, 5));
    EXPECT_EQ(member.on(heartbeatNs).back().second["type"], "PING");
    EXPECT_EQ(member.on(heartbeatNs).back().first, "sender-2");
    member.send("receiver-0", heartbeatNs, R"({"type":"PONG"})");
    drain(member);
    loop->advance(10.0);
    drain(member);
    EXPECT_FALSE(member.closed);
    EXPECT_EQ(emulator->connectionCount(), 2);
    // The stranger has said nothing since its drain above; the member answers its pings.
    for (int step = 0; step < 4; ++step) {
        loop->advance(5.0);
        drain(member);
    }
    EXPECT_TRUE(loop->runUntil([&] { return stranger.closed; }, 5));
    EXPECT_FALSE(member.closed);
    EXPECT_EQ(emulator->connectionCount(), 1);
}
