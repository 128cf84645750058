/*
 * Scripts replies on a fake loader, sends requests to it and checks what comes back and when, on a
 * run loop whose clock moves as the test tells it to. A test sets its routes first, sends, then
 * runs the loop, and reads the reply from a slot that the completion fills. An empty slot after
 * send shows that nothing was delivered inside the call. Failures come back as replies with a
 * transportError and no status, so one path carries both outcomes. The last test leaves the
 * fixture out and uses the main loop instead.
 */
#include "zel/testing/platform/net/FakeHttpLoader.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zel::platform {
namespace {

class FakeHttpLoaderTest : public ::testing::Test {
protected:
    // Comes before the loader, whose initialiser reads it: members are initialised in the order
    // they are declared.
    std::shared_ptr<VirtualRunLoop> loop = VirtualRunLoop::create();
    FakeHttpLoader loader{loop};

    /// Sends `request`; the returned slot fills when the completion runs.
    std::shared_ptr<std::optional<HttpReply>> send(HttpRequest request) {
        // Shared by the caller and the completion, so it stays alive whichever lets go last; the
        // optional tells a reply that has not come from one that is empty.
        auto slot = std::make_shared<std::optional<HttpReply>>();
        loader.send(std::move(request), [slot, this](HttpReply reply) {
            EXPECT_FALSE(slot->has_value()) << "completion called twice";
            EXPECT_TRUE(loop->isLoopThread());
            *slot = std::move(reply);
        });
        return slot;
    }

    static HttpRequest get(std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        return request;
    }
};

TEST_F(FakeHttpLoaderTest, DeliversOnTheLoopAndRecordsTheRequest) {
    loader.reply("POST", "https://api.test/v1/token", 201, R"({"ok":true})",
                 {{"Content-Type", "application/json"}});

    HttpRequest request;
    request.method = "POST";
    request.url = "https://api.test/v1/token";
    // The same name twice, to show that the record keeps both values and their order; a map would
    // lose one.
    request.headers = {{"X-Tag", "one"}, {"X-Tag", "two"}};
    request.body = toBytes("a=1");
    request.timeoutSeconds = 5;
    auto reply = send(request);

    EXPECT_FALSE(reply->has_value()) << "delivered inside send";
    EXPECT_EQ(loop->runUntilIdle(), 1u);
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ((*reply)->status, 201);
    EXPECT_EQ((*reply)->bodyText(), R"({"ok":true})");
    EXPECT_EQ((*reply)->header("content-type"), "application/json");
    EXPECT_FALSE((*reply)->transportError);

    ASSERT_EQ(loader.requests().size(), 1u);
    const HttpRequest& recorded = loader.requests()[0];
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.url, request.url);
    EXPECT_EQ(recorded.headers, request.headers);
    EXPECT_EQ(recorded.body, request.body);
    EXPECT_EQ(recorded.timeoutSeconds, 5);
}

TEST_F(FakeHttpLoaderTest, EmptyBodyArrivesAsAbsent) {
    loader.reply("GET", "https://api.test/empty", 200);
    auto reply = send(get("https://api.test/empty"));
    loop->runUntilIdle();
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ((*reply)->status, 200);
    // The body is an absent optional, not an empty buffer, so code that reads it must test it
    // first.
    EXPECT_FALSE((*reply)->body);
}

TEST_F(FakeHttpLoaderTest, ABodyPastTheRequestsCapArrivesAsTheRealLoadersError) {
    loader.reply("GET", "https://api.test/big", 200, std::string(100, 'x'));
    // The cap is inclusive: 100 bytes pass under a cap of 100 and fail under 99, where the error
    // is built from the cap and the status is dropped.
    for (std::size_t cap : {100, 99}) {
        auto request = get("https://api.test/big");
        request.maxBodyBytes = cap;
        auto reply = send(request);
        loop->runUntilIdle();
        ASSERT_TRUE(reply->has_value());
        if (cap == 100) {
            EXPECT_EQ((*reply)->body->size(), 100u);
        } else {
            EXPECT_EQ((*reply)->transportError, bodyTooLargeError(99));
            EXPECT_FALSE((*reply)->status);
        }
    }
}

TEST_F(FakeHttpLoaderTest, ScriptedDelayRunsOnLoopTime) {
    loader.reply("GET", "https://api.test/slow", 200, "late", {}, 2.0);
    loader.failTransport("GET", "https://api.test/down", "connection refused", 0.5);
    auto slow = send(get("https://api.test/slow"));
    auto down = send(get("https://api.test/down"));

    // Running until idle does not move the clock, so replies due at 0.5 and 2.0 both stay pending.
    loop->runUntilIdle();
    EXPECT_FALSE(slow->has_value());
    EXPECT_FALSE(down->has_value());

    loop->advance(0.5);
    ASSERT_TRUE(down->has_value());
    EXPECT_EQ((*down)->transportError, "connection refused");
    EXPECT_FALSE((*down)->status);
    EXPECT_FALSE(slow->has_value());

    // The clock reaches 0.5 + 1.49 = 1.99, just short of 2.0; the next 0.01 makes the reply due.
    loop->advance(1.49);
    EXPECT_FALSE(slow->has_value());
    loop->advance(0.01);
    ASSERT_TRUE(slow->has_value());
    EXPECT_EQ((*slow)->bodyText(), "late");
}

TEST_F(FakeHttpLoaderTest, UnmatchedRequestsGetNoRouteAndAreRecorded) {
    loader.reply("GET", "https://api.test/a", 200, "a");
    auto reply = send(get("https://other.test/a"));
    loop->runUntilIdle();
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ((*reply)->transportError, "no route");
    EXPECT_FALSE((*reply)->status);
    ASSERT_EQ(loader.requests().size(), 1u);
    EXPECT_EQ(loader.requests()[0].url, "https://other.test/a");
}

TEST_F(FakeHttpLoaderTest, RouteSelection) {
    const auto answer = [](std::string name) {
        // Captures the name by copy, since the route calls this handler after the factory has
        // returned.
        return [name](const HttpRequest&) {
            HttpReply reply;
            reply.status = 200;
            reply.body = toBytes(name);
            return reply;
        };
    };
    loader.route("GET", "https://h/a", answer("a"));
    loader.route("GET", "https://h/a/b", answer("ab"));
    loader.route("*", "https://h/any", answer("any"));
    loader.route("POST", "https://h/any", answer("post-any"));
    loader.route("GET", "https://h/c", answer("c-first"));
    loader.route("GET", "https://h/c", answer("c-second"));
    loader.route("*", "https://h/d", answer("d-any-first"));
    loader.route("GET", "https://h/d", answer("d-named"));
    loader.route("*", "https://h/d", answer("d-any-later"));

    struct Case {
        std::string method;
        std::string url;
        std::optional<std::string> expected; // nullopt: no route
    };
    // A route covers its own URL and what follows it after ?, # or /, so /a takes /a/z but not
    // /ab. The longest URL wins, as /a/b does for /a/b/c. A named method beats * even when the *
    // route came later, so GET /d gives d-named; among equals the last one registered wins, so PUT
    // /d gives d-any-later.
    const std::vector<Case> cases = {
        {"GET", "https://h/a", "a"},
        {"GET", "https://h/a?x=1", "a"},
        {"GET", "https://h/a#frag", "a"},
        {"GET", "https://h/a/z", "a"},
        {"GET", "https://h/a/b/c", "ab"},
        {"GET", "https://h/ab", std::nullopt},
        {"POST", "https://h/a", std::nullopt},
        {"DELETE", "https://h/any/1", "any"},
        {"POST", "https://h/any/1", "post-any"},
        {"GET", "https://h/c", "c-second"},
        {"GET", "https://h/d", "d-named"},
        {"PUT", "https://h/d", "d-any-later"},
    };
    for (const auto& c : cases) {
        HttpRequest request = get(c.url);
        request.method = c.method;
        auto reply = send(request);
        loop->runUntilIdle();
        ASSERT_TRUE(reply->has_value()) << c.method << " " << c.url;
        if (c.expected) {
            EXPECT_EQ((*reply)->bodyText(), *c.expected) << c.method << " " << c.url;
        } else {
            EXPECT_EQ((*reply)->transportError, "no route") << c.method << " " << c.url;
        }
    }
}

TEST_F(FakeHttpLoaderTest, HandlerSeesTheRequestAndMayRescriptDuringTheCall) {
    loader.route("POST", "https://api.test/echo", [this](const HttpRequest& request) {
        // Replaces the route whose handler is running, so the loader must keep this handler and
        // its request valid until it returns; the next request meets the new route.
        loader.failTransport("POST", "https://api.test/echo", "gone");
        HttpReply reply;
        reply.status = 200;
        reply.body = request.body;
        return reply;
    });
    HttpRequest request = get("https://api.test/echo");
    request.method = "POST";
    request.body = toBytes("ping");
    auto first = send(request);
    auto second = send(request);
    loop->runUntilIdle();
    ASSERT_TRUE(first->has_value());
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ((*first)->bodyText(), "ping");
    EXPECT_EQ((*second)->transportError, "gone");
}

TEST_F(FakeHttpLoaderTest, RepliesInTheOrderSentWhenDueTogether) {
    loader.reply("GET", "https://api.test/", 200, "x");
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // Records the index on arrival, as separate slots would not show the order. The reference
        // stays good because the loop runs before order goes out of scope.
        loader.send(get("https://api.test/" + std::to_string(i)),
                    [&order, i](HttpReply) { order.push_back(i); });
    }
    loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(FakeHttpLoaderMainLoop, WithoutALoopRepliesGoToTheMainLoop) {
    auto loop = VirtualRunLoop::create();
    RunLoop::setMain(loop);
    FakeHttpLoader loader;
    loader.reply("GET", "https://api.test/x", 204);
    std::optional<HttpReply> reply;
    HttpRequest request;
    request.url = "https://api.test/x";
    loader.send(request, [&reply](HttpReply r) { reply = std::move(r); });
    EXPECT_FALSE(reply);
    loop->runUntilIdle();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 204);
    // The main loop is set through a static call and would stay in place for later tests if not
    // cleared here.
    RunLoop::setMain(nullptr);
}

} // namespace
} // namespace zel::platform
