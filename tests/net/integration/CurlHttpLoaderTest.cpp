/*
 * Sends real HTTP through the curl loader to a server on the loopback interface and checks both
 * ends: the reply the completion gets and the requests the server recorded. The server runs in
 * real time, while completions arrive through a virtual loop that the test's own thread must run;
 * until it does, the slots stay empty. A typical test scripts the server, builds a request from
 * its URL and calls fetch, which sends and runs the loop until the reply is in. Failures come back
 * as a transportError without a status, not as exceptions.
 */
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zel::platform {
namespace {

using test::LoopbackServer;
using test::ScriptedReply;

// Limit in real seconds on a wait for the loop. It lies well above the longest scripted delay, 5
// s, so reaching it means a reply that never came rather than a slow one.
constexpr double realWaitSeconds = 15.0;

class CurlHttpLoaderTest : public ::testing::Test {
protected:
    // Order matters: the loader's initialiser reads the loop, and destruction runs backwards, so
    // the loader goes while the server and the loop still stand.
    std::shared_ptr<VirtualRunLoop> loop = VirtualRunLoop::create();
    LoopbackServer server;
    // Held by pointer so that a test can destroy it early, with exchanges still running.
    std::unique_ptr<CurlHttpLoader> loader = std::make_unique<CurlHttpLoader>(loop);
    std::thread::id testThread = std::this_thread::get_id();

    std::shared_ptr<std::optional<HttpReply>> sendAsync(HttpRequest request) {
        auto slot = std::make_shared<std::optional<HttpReply>>();
        loader->send(std::move(request), [slot, this](HttpReply reply) {
            EXPECT_FALSE(slot->has_value()) << "completion called twice";
            // The loop runs on the test's thread, so a different id here would mean the completion
            // was called straight from some other thread.
            EXPECT_EQ(std::this_thread::get_id(), testThread) << "not delivered on the loop";
            *slot = std::move(reply);
        });
        return slot;
    }

    HttpReply fetch(HttpRequest request) {
        auto slot = sendAsync(std::move(request));
        EXPECT_TRUE(loop->runUntil([&] { return slot->has_value(); }, realWaitSeconds));
        // If the wait ran out, the failure is already recorded and a default reply is returned, so
        // the empty slot is not read.
        return slot->value_or(HttpReply{});
    }

    HttpRequest request(std::string method, const std::string& pathAndQuery) {
        HttpRequest request;
        request.method = std::move(method);
        request.url = server.url(pathAndQuery);
        return request;
    }
};

TEST_F(CurlHttpLoaderTest, GetDeliversStatusHeadersAndBody) {
    server.reply(
        "GET", "/config", 200, R"({"a":1})",
        {{"Content-Type", "application/json"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}});

    // The route is set for the path alone; the query must reach the server with its %20 neither
    // decoded nor encoded again.
    HttpReply reply = fetch(request("GET", "/config?lang=en&x=a%20b"));

    EXPECT_FALSE(reply.transportError) << *reply.transportError;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.bodyText(), R"({"a":1})");
    EXPECT_EQ(reply.header("content-type"), "application/json");
    // A lookup by name gives the first value only, so the repeated cookies are gathered from the
    // list itself.
    std::vector<std::string> cookies;
    for (const auto& [name, value] : reply.headers) {
        if (name == "Set-Cookie") {
            cookies.push_back(value);
        }
    }
    EXPECT_EQ(cookies, (std::vector<std::string>{"a=1", "b=2"}));

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].path, "/config");
    EXPECT_EQ(received[0].query, "lang=en&x=a%20b");
    EXPECT_TRUE(received[0].body.empty());
    EXPECT_FALSE(received[0].header("Content-Type"));
}

TEST_F(CurlHttpLoaderTest, RepeatedRequestHeadersAllArrive) {
    server.reply("GET", "/h", 204);
    HttpRequest sent = request("GET", "/h");
    sent.headers = {{"X-Tag", "one"}, {"Authorization", "Bearer t"}, {"X-Tag", "two"}};
    fetch(sent);

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].headerValues("X-Tag"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(received[0].header("Authorization"), "Bearer t");
}

TEST_F(CurlHttpLoaderTest, BodiesArriveWithTheMethodAndOnlyTheGivenContentType) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::optional<std::string> contentType;
    };
    // The rows pair bodies with methods and headers that libcurl would not combine by itself: a
    // GET with a body, and a PUT whose missing Content-Type must stay missing.
    const std::vector<Case> cases = {
        {"POST", R"({"user":"u","n":[1,2]})", "application/json"},
        {"GET", "grant=code&id=a%2Bb", "application/x-www-form-urlencoded"},
        {"PUT", "raw bytes", std::nullopt},
        {"POST", std::nullopt, std::nullopt},
        {"DELETE", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        server.reply(c.method, "/submit", 200, "done");
        HttpRequest sent = request(c.method, "/submit");
        if (c.body) {
            sent.body = toBytes(*c.body);
        }
        if (c.contentType) {
            sent.headers.emplace_back("Content-Type", *c.contentType);
        }
        HttpReply reply = fetch(sent);
        EXPECT_EQ(reply.status, 200) << c.method;

        const auto received = server.requests();
        ASSERT_FALSE(received.empty());
        const auto& last = received.back();
        EXPECT_EQ(last.method, c.method);
        EXPECT_EQ(last.body, c.body.value_or("")) << c.method;
        EXPECT_EQ(last.headerValues("Content-Type"), c.contentType
                                                         ? std::vector<std::string>{*c.contentType}
                                                         : std::vector<std::string>{})
            << c.method;
        // libcurl can add Expect: 100-continue to an upload by itself, which holds the body back
        // for an interim reply.
        EXPECT_FALSE(last.header("Expect")) << c.method;
    }
}

TEST_F(CurlHttpLoaderTest, EveryStatusIsDeliveredAsItCame) {
    struct Case {
        int status;
        std::string body;
        HttpHeaders headers;
    };
    const std::vector<Case> cases = {
        {200, "", {}},        {204, "", {}},       {301, "moved", {{"Location", "/elsewhere"}}},
        {404, "missing", {}}, {500, "broken", {}},
    };
    // A real route for the redirect's target: a loader that followed the 301 would succeed and
    // leave a request in the server's record.
    server.reply("GET", "/elsewhere", 200, "should not be fetched");
    for (const auto& c : cases) {
        const std::string path = "/status/" + std::to_string(c.status);
        server.reply("GET", path, c.status, c.body, c.headers);
        HttpReply reply = fetch(request("GET", path));
        EXPECT_FALSE(reply.transportError) << c.status;
        EXPECT_EQ(reply.status, c.status);
        if (c.body.empty()) {
            EXPECT_FALSE(reply.body) << c.status;
        } else {
            EXPECT_EQ(reply.bodyText(), c.body);
        }
        for (const auto& [name, value] : c.headers) {
            EXPECT_EQ(reply.header(name), value) << c.status;
        }
    }
    EXPECT_TRUE(server.requestsTo("GET", "/elsewhere").empty()) << "redirect was followed";
}

TEST_F(CurlHttpLoaderTest, ResetConnectionIsATransportErrorWithoutStatus) {
    server.resetConnection("POST", "/heartbeat");
    HttpRequest sent = request("POST", "/heartbeat");
    sent.body = toBytes("{}");
    HttpReply reply = fetch(sent);
    EXPECT_FALSE(reply.status);
    EXPECT_FALSE(reply.body);
    ASSERT_TRUE(reply.transportError);
    EXPECT_NE(reply.transportError->find("reset"), std::string::npos) << *reply.transportError;
    // One request at the server shows that a POST whose connection broke is not sent a second
    // time.
    EXPECT_EQ(server.requestsTo("POST", "/heartbeat").size(), 1u);
}

TEST_F(CurlHttpLoaderTest, ABodyPastTheCapIsNotReadAndEndsInATransportError) {
    const std::string big(3 * 1024 * 1024, 'x');
    server.reply("GET", "/big", 200, big);
    struct Case {
        // Absent means no limit, while 0 is a limit like any other and refuses the 3 MiB body; a
        // cap equal to the size still lets it through.
        std::optional<std::size_t> cap;
        bool delivered;
    } cases[] = {{std::nullopt, true}, {big.size(), true}, {1024 * 1024, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap ? std::to_string(*c.cap) : "no cap");
        HttpRequest sent = request("GET", "/big");
        sent.maxBodyBytes = c.cap;
        HttpReply reply = fetch(sent);
        if (c.delivered) {
            EXPECT_FALSE(reply.transportError);
            EXPECT_EQ(reply.body ? reply.body->size() : 0, big.size());
        } else {
            EXPECT_EQ(reply.transportError, bodyTooLargeError(*c.cap));
            EXPECT_FALSE(reply.body);
        }
    }
}

TEST_F(CurlHttpLoaderTest, AnEndlessBodyEndsAtTheDefaultCap) {
    ScriptedReply endless = ScriptedReply::withStatus(200);
    endless.endlessBody = true;
    server.reply("GET", "/endless", endless);

    HttpReply reply = fetch(request("GET", "/endless"));

    // The server answers with status 200, yet what was read before the cap is thrown away whole:
    // the caller sees an error and no partial reply.
    EXPECT_FALSE(reply.status);
    EXPECT_FALSE(reply.body);
    EXPECT_EQ(reply.transportError, bodyTooLargeError(defaultMaxBodyBytes));
}

TEST_F(CurlHttpLoaderTest, HeadersPastTheLimitEndInATransportError) {
    test::HeaderList many;
    // 200 values of 1000 bytes pass the header limit, and the first 50, a little over 50,000 bytes
    // with their names, stay below it.
    for (int i = 0; i < 200; ++i)
        many.emplace_back("X-Filler-" + std::to_string(i), std::string(1000, 'h'));
    server.reply("GET", "/headers", 200, "body", many);
    server.reply("GET", "/fine", 200, "body", {many.begin(), many.begin() + 50});

    HttpReply flooded = fetch(request("GET", "/headers"));
    EXPECT_FALSE(flooded.status);
    EXPECT_EQ(flooded.transportError, headersTooLargeError());

    HttpReply fine = fetch(request("GET", "/fine"));
    EXPECT_EQ(fine.status, 200);
    // At least 50, since the server may send headers beyond the scripted ones.
    EXPECT_EQ(fine.headers.size() >= 50, true);
}

TEST_F(CurlHttpLoaderTest, UnreachableOrMalformedUrlsAreTransportErrors) {
    std::string closedPortUrl;
    {
        // The server lives just for this block, so the URL names a port that was real and has
        // nothing listening by the time it is used.
        LoopbackServer gone;
        closedPortUrl = gone.url("/x");
    }
    for (const std::string& url :
         {closedPortUrl, std::string("not a url"), std::string("ftp://127.0.0.1/file")}) {
        HttpRequest sent;
        sent.url = url;
        HttpReply reply = fetch(sent);
        EXPECT_FALSE(reply.status) << url;
        EXPECT_TRUE(reply.transportError) << url;
    }
}

TEST_F(CurlHttpLoaderTest, SlowServerTimesOut) {
    ScriptedReply slow = ScriptedReply::withStatus(200, "late");
    slow.delaySeconds = 2.0;
    server.reply("GET", "/slow", slow);

    HttpRequest sent = request("GET", "/slow");
    sent.timeoutSeconds = 0.3;
    HttpReply reply = fetch(sent);

    // The server would have answered 200 after 2 s: a time-out error is the proof.
    EXPECT_FALSE(reply.status);
    ASSERT_TRUE(reply.transportError);
    EXPECT_NE(reply.transportError->find("Timeout"), std::string::npos) << *reply.transportError;
}

// A server that goes silent, before its reply or in the middle of its body, ends the exchange
// once the stall time-out passes, however long the whole exchange may take; one that keeps
// sending does not.
TEST_F(CurlHttpLoaderTest, ASilentServerEndsInAStallErrorAndAShortBodyInAnError) {
    ScriptedReply silent = ScriptedReply::withStatus(200, "late");
    silent.delaySeconds = 5.0;
    server.reply("GET", "/silent", silent);
    ScriptedReply halfway = ScriptedReply::withStatus(200, std::string(4000, 'x'));
    halfway.cutAfterBytes = 1000;
    server.reply("GET", "/short", halfway);
    server.reply("GET", "/fine", 200, "fine");

    HttpRequest sent = request("GET", "/silent");
    sent.stallTimeoutSeconds = 1.0;
    const auto start = std::chrono::steady_clock::now();
    HttpReply stalled = fetch(sent);
    // The stall limit is 1 s and the answer is due at 5 s; 4 s leaves room for a slow machine and
    // still rules out having waited for the server.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0);
    EXPECT_FALSE(stalled.status);
    EXPECT_EQ(stalled.transportError, stalledError(1.0));

    // The headers announce 4000 bytes; 1000 come and the connection closes.
    HttpReply cut = fetch(request("GET", "/short"));
    // The 200 and the first 1000 bytes were sent, but a body cut short yields no status.
    EXPECT_FALSE(cut.status);
    ASSERT_TRUE(cut.transportError);
    EXPECT_NE(cut.transportError->find("partial"), std::string::npos) << *cut.transportError;

    // Short stall and connect limits must not disturb a prompt reply.
    HttpRequest quick = request("GET", "/fine");
    quick.stallTimeoutSeconds = 1.0;
    quick.connectTimeoutSeconds = 1.0;
    EXPECT_EQ(fetch(quick).status, 200);
}

TEST_F(CurlHttpLoaderTest, FiftyExchangesRunAtOnce) {
    constexpr int count = 50;
    constexpr double serverDelay = 0.2;
    server.setFallback([](const test::RecordedRequest& received) {
        // Echoes the path as the body, so a reply handed to the wrong request would show up in the
        // last loop.
        ScriptedReply reply = ScriptedReply::withStatus(200, received.path);
        reply.delaySeconds = serverDelay;
        return reply;
    });

    std::vector<std::shared_ptr<std::optional<HttpReply>>> replies;
    for (int i = 0; i < count; ++i) {
        replies.push_back(sendAsync(request("GET", "/item/" + std::to_string(i))));
    }
    // Exchanges one after another would leave at most a request or two at the server when the
    // first reply arrives; running at once, nearly all of them are there.
    const auto anyDone = [&] {
        for (const auto& reply : replies)
            if (reply->has_value())
                return true;
        return false;
    };
    ASSERT_TRUE(loop->runUntil(anyDone, realWaitSeconds));
    // The floor is 10 and not 50 because some requests may still be on their way when the first
    // reply lands.
    EXPECT_GE(server.requestCount(), 10u);
    const auto allDone = [&] {
        for (const auto& reply : replies) {
            if (!reply->has_value()) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(loop->runUntil(allDone, realWaitSeconds));

    for (int i = 0; i < count; ++i) {
        const auto& reply = **replies[i];
        EXPECT_EQ(reply.status, 200) << i;
        EXPECT_EQ(reply.bodyText(), "/item/" + std::to_string(i));
    }
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(count));
}

TEST_F(CurlHttpLoaderTest, DestroyingTheLoaderCancelsWhatIsInFlight) {
    ScriptedReply slow = ScriptedReply::withStatus(200, "late");
    slow.delaySeconds = 5.0;
    server.reply("GET", "/slow", slow);

    std::vector<std::shared_ptr<std::optional<HttpReply>>> replies;
    for (int i = 0; i < 3; ++i) {
        replies.push_back(sendAsync(request("GET", "/slow")));
    }
    // Waits until the three requests are at the server, so that the reset below meets running
    // exchanges and not ones yet to start.
    ASSERT_TRUE(server.waitForRequests(3, realWaitSeconds));

    const auto started = std::chrono::steady_clock::now();
    loader.reset();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // Well under the server's 5 s: destruction aborts the exchanges instead of waiting.
    EXPECT_LT(took.count(), 4.0);

    // The completions still come, through the loop and after the loader is gone, so they must not
    // use it; a cancelled exchange ends in an error and is not dropped.
    loop->runUntilIdle();
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply->has_value());
        EXPECT_FALSE((*reply)->status);
        EXPECT_TRUE((*reply)->transportError);
    }
}

TEST(CurlHttpLoaderMainLoop, SharedLoaderRepliesOnTheMainLoopCurrentAtSend) {
    auto loop = VirtualRunLoop::create();
    // Set before the send, because a loader without a loop of its own takes the main loop that is
    // current then.
    RunLoop::setMain(loop);
    // Made without a loop of its own, as the one installed by default is.
    HttpLoader::setShared(std::make_shared<CurlHttpLoader>());
    LoopbackServer server;
    server.reply("GET", "/ping", 200, "pong");

    std::optional<HttpReply> reply;
    HttpRequest sent;
    sent.url = server.url("/ping");
    HttpLoader::shared()->send(sent, [&reply](HttpReply r) { reply = std::move(r); });
    ASSERT_TRUE(loop->runUntil([&] { return reply.has_value(); }, realWaitSeconds));
    EXPECT_EQ(reply->bodyText(), "pong");

    // Takes the loader out while the main loop is still set, then clears the loop; both are global
    // and would reach later tests.
    HttpLoader::setShared(nullptr);
    RunLoop::setMain(nullptr);
}

} // namespace
} // namespace zel::platform
