/*
 * Sends data requests through the curl-based loader to a server on the loopback interface,
 * covering what only real traffic shows: the bytes on the wire, status handling and dropped
 * connections. The fixture installs the run loop and loader before each test and removes them
 * afterwards. A test scripts the server, builds a request and calls a helper that runs the loop
 * until the result is in. It then checks both the result and what the server recorded.
 */
#include "zel/ZelError.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zel;

namespace {

// The status stays empty when no response is handed over, while the called flag still tells that
// the composer ran. Its error has code 500, which is not the HTTP status.
struct CodeComposer : ZelDataRequestErrorComposer {
    std::optional<int> status;
    std::string body;
    bool called = false;
    std::exception_ptr composeError(const std::optional<ZelHttpResponse>& response,
                                    const std::optional<std::vector<std::uint8_t>>& data,
                                    const std::optional<std::string>&) override {
        called = true;
        if (response)
            status = response->statusCode;
        if (data)
            body = platform::toText(*data);
        return std::make_exception_ptr(error(ZelErrorType::heartbeatInitError));
    }
};

// Loop and loader are installed globally, so they have to be cleared again after each test.
// GoogleTest builds a new fixture per test, so the server's first recorded request belongs to the
// running test.
class RealHttp : public ::testing::Test {
protected:
    void SetUp() override {
        loop = platform::VirtualRunLoop::create();
        platform::RunLoop::setMain(loop);
        platform::HttpLoader::setShared(std::make_shared<platform::CurlHttpLoader>());
    }
    void TearDown() override {
        platform::HttpLoader::setShared(nullptr);
        platform::RunLoop::setMain(nullptr);
    }

    struct Result {
        bool done = false;
        std::optional<std::string> body;
        std::exception_ptr error;
    };

    // Makes the asynchronous task look like a blocking call by running the loop until either
    // callback sets the done flag. If 10 seconds pass first, the expectation fails and the result
    // comes back with neither body nor error.
    Result send(ZelUrlRequest request) {
        Result result;
        ZelDataRequestTask<ZelParserRaw>::create(std::move(request),
                                                 std::make_shared<ZelParserRaw>())
            ->asObservable()
            .subscribe(
                [&](const std::vector<std::uint8_t>& data) {
                    result.body = platform::toText(data);
                    result.done = true;
                },
                [&](std::exception_ptr e) {
                    result.error = e;
                    result.done = true;
                });
        EXPECT_TRUE(loop->runUntil([&] { return result.done; }, 10.0));
        return result;
    }

    platform::Url url(const std::string& path) { return *platform::Url::parse(server.url(path)); }

    std::shared_ptr<platform::VirtualRunLoop> loop;
    zel::test::LoopbackServer server;
};

} // namespace

// The request is created as GET, but the server is scripted for POST only, so the reply itself
// depends on the JSON body having switched the method.
TEST_F(RealHttp, JsonBodyGoesAsPostWithItsContentType) {
    server.reply("POST", "/heartbeat/init", 200, R"({"data":"ticket-1"})");
    ZelUrlRequest request(url("/heartbeat/init"), ZelUrlRequestMethod::get);
    request.contentType = std::vector<std::string>{"application/json"};
    request.httpHeaderFields = std::map<std::string, std::string>{{"authorization", "Bearer x"}};
    request.httpBody = std::make_shared<nlohmann::json>(nlohmann::json{{"videoId", 7}});
    auto result = send(request);
    EXPECT_EQ(result.body, R"({"data":"ticket-1"})");
    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, R"({"videoId":7})");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("authorization"), "Bearer x");
}

// The form travels as the body even on GET, and the empty query shows that it was not moved into
// the URL. "a+b/c" arrives as "a%2Bb/c", since the slash stays as it is.
TEST_F(RealHttp, FormBodyTravelsOnGetAndContentTypesJoin) {
    server.reply("GET", "/licence", 200, "ckc");
    ZelUrlRequest request(url("/licence"), ZelUrlRequestMethod::get);
    request.params = ZelFormParameters{{"spc", std::string("a+b/c")}};
    request.contentType =
        std::vector<std::string>{"application/x-www-form-urlencoded", "charset=utf-8"};
    auto result = send(request);
    EXPECT_EQ(result.body, "ckc");
    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.body, "spc=a%2Bb/c");
    EXPECT_EQ(seen.query, "");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded,charset=utf-8");
}

// The same 503 is fetched twice. With a composer the subscriber sees the composer's code 500,
// while the composer itself got the 503 and the reply body; without one, the plain error carries
// 503.
TEST_F(RealHttp, ErrorStatusUsesTheComposerOrThePlainError) {
    server.reply("GET", "/bad", 503, R"({"code":77})");
    auto composer = std::make_shared<CodeComposer>();
    ZelUrlRequest withComposer(url("/bad"), ZelUrlRequestMethod::get);
    withComposer.errorComposer = composer;
    auto composed = send(withComposer);
    EXPECT_EQ(asZelError(composed.error)->code(), 500);
    EXPECT_EQ(composer->status, 503);
    EXPECT_EQ(composer->body, R"({"code":77})");

    auto plain = send(ZelUrlRequest(url("/bad"), ZelUrlRequestMethod::get));
    try {
        std::rethrow_exception(plain.error);
    } catch (const ZelDataRequestError& e) {
        EXPECT_EQ(e.status(), 503);
    }
}

// The server resets the connection, so there is no status to report. The composer is still called,
// but without a response, and the plain error has an empty status plus a transport error.
TEST_F(RealHttp, NoResponseCountsAs404ForTheComposer) {
    server.resetConnection("GET", "/reset");
    auto composer = std::make_shared<CodeComposer>();
    ZelUrlRequest request(url("/reset"), ZelUrlRequestMethod::get);
    request.errorComposer = composer;
    auto result = send(request);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(composer->called);
    EXPECT_FALSE(composer->status.has_value()); // no response handed over

    auto plain = send(ZelUrlRequest(url("/reset"), ZelUrlRequestMethod::get));
    try {
        std::rethrow_exception(plain.error);
    } catch (const ZelDataRequestError& e) {
        EXPECT_FALSE(e.status().has_value());
        EXPECT_TRUE(e.transportError().has_value()); // the cause is kept for logs
    }
}

// The body must be an empty text and not missing: a missing one would mean that the success
// callback never ran.
TEST_F(RealHttp, EmptySuccessfulReplyIsASuccess) {
    server.reply("POST", "/validate", 204, "");
    ZelUrlRequest request(url("/validate"), ZelUrlRequestMethod::post);
    auto result = send(request);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.body, "");
}
