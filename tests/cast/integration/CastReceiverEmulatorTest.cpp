// The receiver emulator (a program we ship as zelplayer-receiver) as a sender meets it: a raw
// cast connection that sends what it likes, including what no well-behaved sender would.
#include "zel/testing/cast/CastReceiverEmulator.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/testing/platform/VirtualClockGLibLoop.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zel::platform;
using namespace zel::platform::cast::sender;
using nlohmann::json;
using zel::test::CastReceiverEmulator;

namespace {

constexpr const char* connectionNs = "urn:x-cast:com.google.cast.tp.connection";
constexpr const char* receiverNs = "urn:x-cast:com.google.cast.receiver";
constexpr const char* mediaNs = "urn:x-cast:com.google.cast.media";

class CastReceiverEmulatorTest : public ::testing::Test {
protected:
    CastReceiverEmulatorTest() {
        loop = VirtualClockGLibLoop::create();
        RunLoop::setMain(loop);
        emulator = CastReceiverEmulator::start();
    }
    ~CastReceiverEmulatorTest() override {
        if (socket)
            socket->close();
        socket.reset();
        if (emulator)
            emulator->stop();
        emulator.reset();
        EXPECT_TRUE(loop->runUntil([] { return CastSocket::pendingOperations() == 0; }, 5));
        RunLoop::setMain(nullptr);
    }

    /// A sender "sender-1" connected to the platform.
    void connect() {
        ASSERT_TRUE(emulator);
        CastSocket::Handlers handlers;
        handlers.message = [this](CastWireMessage message) { heard.push_back(message); };
        handlers.closed = [this](const std::string&) { closed = true; };
        bool connected = false;
        socket = CastSocket::connect("127.0.0.1", emulator->port(), 5, std::move(handlers),
                                     [&] { connected = true; });
        ASSERT_TRUE(loop->runUntil([&] { return connected || closed; }, 5));
        ASSERT_TRUE(connected);
        send("receiver-0", connectionNs, R"({"type":"CONNECT"})");
    }
    void send(const std::string& to, const std::string& ns, const std::string& payload) {
        ASSERT_TRUE(socket->send(CastWireMessage{"sender-1", to, ns, false, payload}));
    }
    /// Sends and waits for the answer on `ns`.
    json ask(const std::string& to, const std::string& ns, const std::string& payload) {
        const auto before = heard.size();
        send(to, ns, payload);
        const auto answered = [&] {
            for (auto i = before; i < heard.size(); ++i)
                if (heard[i].protocolNamespace == ns)
                    return true;
            return false;
        };
        if (!loop->runUntil(answered, 5))
            return json();
        for (auto i = before; i < heard.size(); ++i)
            if (heard[i].protocolNamespace == ns)
                return json::parse(heard[i].payload, nullptr, false);
        return json();
    }
    /// Launches "APP" and connects to it; returns its transport.
    std::string launch() {
        const auto status =
            ask("receiver-0", receiverNs, R"({"type":"LAUNCH","appId":"APP","requestId":1})");
        const auto transport =
            status["status"]["applications"][0]["transportId"].get<std::string>();
        send(transport, connectionNs, R"({"type":"CONNECT"})");
        return transport;
    }

    std::shared_ptr<VirtualClockGLibLoop> loop;
    std::shared_ptr<CastReceiverEmulator> emulator;
    std::shared_ptr<CastSocket> socket;
    std::vector<CastWireMessage> heard;
    bool closed = false;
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
    connect();
    const auto transport = launch();
    const auto loaded = ask(
        transport, mediaNs,
        R"({"type":"LOAD","requestId":2,"media":{"contentId":"http://127.0.0.1:1/a.m3u8"},"currentTime":30})");
    ASSERT_EQ(loaded["type"], "MEDIA_STATUS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = ask(c.toApplication ? transport : "receiver-0",
                                c.toApplication ? mediaNs : receiverNs, c.payload);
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
    const auto status = ask(transport, mediaNs, R"({"type":"GET_STATUS","requestId":3})");
    EXPECT_EQ(status["type"], "MEDIA_STATUS");
    EXPECT_EQ(status["requestId"], 3);
    EXPECT_FALSE(closed);
}
