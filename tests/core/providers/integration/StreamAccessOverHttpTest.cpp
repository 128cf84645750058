/*
 * Runs the stream-access provider through the curl loader against a loopback server, so that
 * methods, headers, bodies and errors are checked as they travel over HTTP. A test scripts the
 * server's replies, calls the fixture's streamUrl, which turns a run loop until the provider has
 * answered, and then inspects the outcome and the recorded requests. Input naming a token endpoint
 * leads to a single GET. Input naming an access endpoint starts with a POST, whose reply holds
 * either the stream itself or the token endpoint to ask next.
 */
#include "zel/ZelError.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/providers/streamaccess/ZelStreamUrlProviderStreamAccess.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zel;
using platform::Url;
using test::LoopbackServer;
using test::ScriptedReply;

namespace {

constexpr const char* viewerAuthorization = "Bearer viewer-77";

/// Hands every request to the real loader, with the time-out cut short so that a slow service
/// is proven by outcome within a test's time; the time-out each request asked for is kept.
class ShortTimeoutLoader : public platform::HttpLoader {
public:
    void send(platform::HttpRequest request, Completion completion) override {
        // Noted before it is overwritten: a request that asks for 60 seconds is logged as 60 and
        // sent with 0.3.
        askedTimeouts.push_back(request.timeoutSeconds);
        request.timeoutSeconds = 0.3;
        real.send(std::move(request), std::move(completion));
    }
    std::vector<double> askedTimeouts;
    platform::CurlHttpLoader real;
};

// What the provider answered, with `done` as the flag the run loop is turned for. The error stays
// a raw exception pointer, because some tests expect a ZelError and others a request or parse
// error.
struct Outcome {
    bool done = false;
    std::optional<Url> url;
    std::exception_ptr error;
};

class StreamAccessOverHttp : public ::testing::Test {
protected:
    // The provider is made without arguments and finds the run loop and the loader through these
    // process-wide settings, so both must be in place before the first request.
    void SetUp() override {
        loop = platform::VirtualRunLoop::create();
        platform::RunLoop::setMain(loop);
        platform::HttpLoader::setShared(loader);
    }
    void TearDown() override {
        // The loader goes first: it closes its kept-alive connections, which the server would
        // otherwise wait for when it stops.
        platform::HttpLoader::setShared(nullptr);
        loader.reset();
        platform::RunLoop::setMain(nullptr);
    }

    // Turns the asynchronous answer into a return value. The callbacks write to a local by
    // reference, and the provider is held in a local too, so both last while the loop turns. If
    // nothing arrives within the limit of 10 seconds, the expectation fails and the outcome comes
    // back with neither URL nor error.
    Outcome streamUrl(const JsonObject& data) {
        auto provider = std::make_shared<ZelStreamUrlProviderStreamAccess>();
        Outcome outcome;
        provider->streamUrl(data).subscribe(
            [&](const Url& url) {
                outcome.url = url;
                outcome.done = true;
            },
            [&](std::exception_ptr e) {
                outcome.error = std::move(e);
                outcome.done = true;
            });
        EXPECT_TRUE(loop->runUntil([&] { return outcome.done; }, 10.0));
        return outcome;
    }

    // The attributes go in as they stand, without escaping, so an auth of "a&b=c?d" reaches the
    // provider with a bare ampersand.
    std::string tokenReply(const std::string& attributes) {
        return "<?xml version=\"1.0\"?><data><token " + attributes + "/></data>";
    }

    std::shared_ptr<platform::VirtualRunLoop> loop;
    std::shared_ptr<platform::HttpLoader> loader = std::make_shared<platform::CurlHttpLoader>();
    // Belongs to the fixture, which is made anew for each test, so the request count starts at
    // zero.
    LoopbackServer server;
};

} // namespace

TEST_F(StreamAccessOverHttp, NamedTokenEndpointIsAskedDirectly) {
    // The raw string stops just behind the opening quote of url; the server's address follows, and
    // the last piece closes the attribute.
    server.reply("GET", "/token/7", 200,
                 tokenReply(R"(status="0" auth="st=1~exp=2~hmac=ab" url=")" +
                            server.url("/media/master.m3u8?v=3") + "\""));
    auto outcome = streamUrl(
        {{"akmaiStreamAccessUrl", server.url("/token/7")}, {"authorization", viewerAuthorization}});
    ASSERT_TRUE(outcome.url);
    // The stream URL already has a query, so the auth value is joined with '&': "?v=3" becomes
    // "?v=3&hdnea=st=1~exp=2~hmac=ab".
    EXPECT_EQ(outcome.url->absoluteString(),
              server.url("/media/master.m3u8?v=3&hdnea=st=1~exp=2~hmac=ab"));
    // One request in all: with the token endpoint given, no access endpoint is asked first.
    ASSERT_EQ(server.requestCount(), 1u);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.headerValues("Content-Type"),
              std::vector<std::string>{"application/xml,text/html"});
    EXPECT_FALSE(sent.header("authorization")); // the token service never sees it
    EXPECT_EQ(sent.body, "");
}

TEST_F(StreamAccessOverHttp, PostRoadSendsTheAuthorizationAndTakesTheStream) {
    // In this reply the stream is an object with the URL under "hls"; other replies in these tests
    // give it as plain text.
    server.reply("POST", "/access/7", 200,
                 R"({"code":0,"data":{"stream":{"hls":")" + server.url("/media/master.m3u8") +
                     R"("}}})");
    auto outcome = streamUrl(
        {{"streamAccessUrl", server.url("/access/7")}, {"authorization", viewerAuthorization}});
    ASSERT_TRUE(outcome.url);
    // The URL is taken as it came: on this road no hdnea item is added.
    EXPECT_EQ(outcome.url->absoluteString(), server.url("/media/master.m3u8"));
    ASSERT_EQ(server.requestCount(), 1u);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("authorization"), viewerAuthorization);
    EXPECT_EQ(sent.headerValues("Content-Type"),
              std::vector<std::string>{"application/json,text/html"});
    EXPECT_EQ(sent.body, "");
}

TEST_F(StreamAccessOverHttp, TokenRoadFollowsTheEndpointTheServiceNames) {
    // The endpoint already has a scheme and carries "//" in its query: both stay.
    server.reply("POST", "/access/7", 200,
                 R"({"data":{"stream-access":[")" + server.url("/token/7?next=//x") +
                     R"(","http://127.0.0.1:1/unused"],"stream":"http://127.0.0.1:1/no"}})");
    server.reply(
        "GET", "/token/7", 200,
        tokenReply(R"(status="0" auth="a&b=c?d" url=")" + server.url("/media/m.m3u8") + "\""));
    auto outcome = streamUrl(
        {{"streamAccessUrl", server.url("/access/7")}, {"authorization", viewerAuthorization}});
    ASSERT_TRUE(outcome.url);
    // The stream URL has no query here, so the item starts with '?'. The '&' inside the auth value
    // would begin a new item and is sent as %26, whereas '=' and '?' stay.
    EXPECT_EQ(outcome.url->absoluteString(), server.url("/media/m.m3u8?hdnea=a%26b=c?d"));
    // Decoding the item gives back the auth value exactly as the token service wrote it.
    EXPECT_EQ(outcome.url->queryItems().back().value, "a&b=c?d");
    const auto requests = server.requests();
    // The POST and one GET: the first entry of "stream-access" was followed, and neither the
    // second entry nor the "stream" beside it, both of which point at port 1.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/token/7");
    EXPECT_EQ(requests[1].query, "next=//x");
}

TEST_F(StreamAccessOverHttp, EveryErrorOfTheRoadReachesTheCaller) {
    // Script and input are functions of the server, because the addresses they need are known only
    // at run time.
    struct Case {
        std::string name;
        std::function<void(LoopbackServer&)> script;
        std::function<JsonObject(LoopbackServer&)> input;
        // The code the caller sees, next to the number the service gave. They differ where a
        // service's number is translated: token status -1 gives 301 with internal code -1, and the
        // unlisted code 999 gives 200 with internal code 999.
        std::int64_t code;
        std::int64_t internalCode;
        // Taken from "message" in an access reply and from the comment attribute in a token reply,
        // whose statustext becomes the technical text.
        std::optional<std::string> message;   // none: the kind's own text
        std::optional<std::string> technical; // none: the kind's own text
    };
    const auto post = [](LoopbackServer& s) {
        return JsonObject{{"streamAccessUrl", s.url("/access")},
                          {"authorization", viewerAuthorization}};
    };
    const auto token = [](LoopbackServer& s) {
        return JsonObject{{"akmaiStreamAccessUrl", s.url("/token")}};
    };
    const auto access = [](int status, std::string body) {
        // The rows share the paths /access and /token; each row's script sets the reply anew just
        // before its own request.
        return [status, body](LoopbackServer& s) { s.reply("POST", "/access", status, body); };
    };
    const auto tokenXml = [this](std::string attributes) {
        // The attributes are copied into the returned function, since it runs only later, in the
        // loop over the cases.
        return [this, attributes](LoopbackServer& s) {
            s.reply("GET", "/token", 200, tokenReply(attributes));
        };
    };
    const auto none = [](LoopbackServer&) {};
    // Input errors come first, then failures of the access service, then those of the token
    // service. For a known token status the code is 300 minus the status, so -4 gives 304 and -6
    // gives 306. Statuses -5 and -7, a missing status or URL, a file URL and broken XML all end in
    // 307, which is then the internal code as well.
    std::vector<Case> cases = {
        {"input without either key",
         none,
         [](LoopbackServer&) {
             // The expected technical text names the authorization key but shows "<redacted>" in
             // place of its value.
             return JsonObject{{"authorization", viewerAuthorization}};
         },
         1100,
         1100,
         {},
         R"(StreamAccess Input Data:["authorization": "<redacted>"] does not include expected )"
         "Type for key akmaiStreamAccessUrl: String"},
        {"input URL that is no URL",
         none,
         [](LoopbackServer&) {
             return JsonObject{{"streamAccessUrl", "http://"}};
         },
         1101,
         1101,
         {},
         "StreamAccessUrl cannot be created from given Input: http://"},
        {"reply without a URL",
         access(200, R"({"data":{"stream-access":[]}})"),
         post,
         203,
         203,
         {},
         "streamaccess url could not be parsed"},
        {"HTML error page", access(500, "<html>busy</html>"), post, 203, 203, {}, {}},
        {"error without a body", access(502, ""), post, 203, 203, {}, {}},
        {"code outside the table",
         access(403, R"({"code":999,"message":"Odd"})"),
         post,
         200,
         999,
         "Odd",
         {}},
        {"restricted", tokenXml(R"(status="-1" comment="Not here" statustext="geo")"), token, 301,
         -1, "Not here", "geo"},
        {"blocked", tokenXml(R"(status="-2")"), token, 302, -2, {}, {}},
        {"error", tokenXml(R"(status="-3" comment="Later")"), token, 303, -3, "Later", {}},
        {"token mismatch",
         tokenXml(R"(status="-4" statustext="expired")"),
         token,
         304,
         -4,
         {},
         "expired"},
        {"stream removed", tokenXml(R"(status="-6")"), token, 306, -6, {}, {}},
        {"unknown status",
         tokenXml(R"(status="-7")"),
         token,
         307,
         307,
         "streamaccess url could not be parsed",
         {}},
        {"status -5",
         tokenXml(R"(status="-5")"),
         token,
         307,
         307,
         "streamaccess url could not be parsed",
         {}},
        {"no status",
         tokenXml(R"(auth="a")"),
         token,
         307,
         307,
         "streamaccess url could not be parsed",
         {}},
        {"success without a URL",
         tokenXml(R"(status="0" auth="a")"),
         token,
         307,
         307,
         "streamaccess url could not be parsed",
         {}},
        {"success with a URL of another scheme",
         tokenXml(R"(status="0" auth="a" url="file:///etc/passwd")"),
         token,
         307,
         307,
         "streamaccess url could not be parsed",
         {}},
        {"malformed XML",
         [](LoopbackServer& s) { s.reply("GET", "/token", 200, "<data><token status=\"0\""); },
         token,
         307,
         307,
         "streamaccess url could not be parsed",
         {}},
    };
    // Every code of the stream-access table, picked by the service's own "code".
    for (std::int64_t code : {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 220}) {
        // For 204 the body is {"code":204,"status":"error","message":"Said 204"}, and 204 is
        // expected as both code and internal code, unlike 999 above, which survives only as the
        // internal one.
        cases.push_back({"service code " + std::to_string(code),
                         access(403, R"({"code":)" + std::to_string(code) +
                                         R"(,"status":"error","message":"Said )" +
                                         std::to_string(code) + R"("})"),
                         post,
                         code,
                         code,
                         "Said " + std::to_string(code),
                         {}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(server);
        // All rows use the same server, whose count keeps growing, so the number is noted before
        // each request.
        const auto sentBefore = server.requestCount();
        const auto outcome = streamUrl(c.input(server));
        const auto error = asZelError(outcome.error);
        ASSERT_TRUE(error);
        // Built from the type of the error that arrived; its texts are the expected ones wherever
        // a row gives none.
        const auto defaults = zel::error(error->type());
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->internalCode(), c.internalCode);
        EXPECT_EQ(error->localizedDescription(),
                  c.message.value_or(defaults.localizedDescription()));
        // Compares optionals, so a kind without a technical text of its own is expected to report
        // none.
        EXPECT_EQ(error->technicalDescription(),
                  c.technical ? c.technical : defaults.technicalDescription());
        EXPECT_FALSE(error->action());
        // Codes from 1100 up stand for unusable input, which must be refused before a request goes
        // out.
        if (c.code >= 1100) {
            EXPECT_EQ(server.requestCount(), sentBefore);
        }
    }
}

TEST_F(StreamAccessOverHttp, FailedExchangesPassOnTheirOwnErrors) {
    // A successful reply that is no JSON object: the reader's error, unchanged.
    server.reply("POST", "/access", 200, "<html>ok</html>");
    auto outcome = streamUrl({{"streamAccessUrl", server.url("/access")}});
    EXPECT_THROW(std::rethrow_exception(outcome.error), ZelParseError);

    // The token service has no error composer: the request's plain error.
    server.reply("GET", "/token", 404, "gone");
    outcome = streamUrl({{"akmaiStreamAccessUrl", server.url("/token")}});
    // An exception of another type is not caught here and fails the test.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const ZelDataRequestError& e) {
        EXPECT_EQ(e.status(), 404);
    }

    server.resetConnection("GET", "/token-reset");
    outcome = streamUrl({{"akmaiStreamAccessUrl", server.url("/token-reset")}});
    try {
        std::rethrow_exception(outcome.error);
    } catch (const ZelDataRequestError& e) {
        // A reset connection leaves no HTTP status, only a transport error, whereas the 404 above
        // was a proper response.
        EXPECT_FALSE(e.status());
        EXPECT_TRUE(e.transportError());
    }

    // No response from the stream-access service: its composer gives 203.
    server.resetConnection("POST", "/access-reset");
    outcome = streamUrl({{"streamAccessUrl", server.url("/access-reset")}});
    ASSERT_TRUE(asZelError(outcome.error));
    EXPECT_EQ(asZelError(outcome.error)->code(), 203);
}

TEST_F(StreamAccessOverHttp, SlowServicesTimeOut) {
    // Takes the place of the loader from SetUp before the first request, so both exchanges below
    // run with the short time-out.
    auto shortLoader = std::make_shared<ShortTimeoutLoader>();
    platform::HttpLoader::setShared(shortLoader);
    auto slow = ScriptedReply::withStatus(200, R"({"data":{"stream":"http://127.0.0.1:1/a"}})");
    // Ten times the 0.3 seconds the loader allows. The reply itself is a valid one with a stream,
    // so only the time-out can lead to the 203 expected below.
    slow.delaySeconds = 3.0;
    server.reply("POST", "/access", slow);
    auto outcome = streamUrl({{"streamAccessUrl", server.url("/access")}});
    ASSERT_TRUE(asZelError(outcome.error));
    EXPECT_EQ(asZelError(outcome.error)->code(), 203);

    // Had this reply arrived, status -1 would have given a ZelError with code 301; a transport
    // error therefore shows that the wait was cut off.
    auto slowToken = ScriptedReply::withStatus(200, tokenReply(R"(status="-1")"));
    slowToken.delaySeconds = 3.0;
    server.reply("GET", "/token", slowToken);
    outcome = streamUrl({{"akmaiStreamAccessUrl", server.url("/token")}});
    try {
        std::rethrow_exception(outcome.error);
    } catch (const ZelDataRequestError& e) {
        // Asserted first, because the next check dereferences it.
        ASSERT_TRUE(e.transportError());
        EXPECT_NE(e.transportError()->find("Timeout"), std::string::npos) << *e.transportError();
    }
    // Two entries, one for the POST and one for the GET: each had asked for 60 seconds, and
    // neither was sent again after timing out.
    EXPECT_EQ(shortLoader->askedTimeouts, (std::vector<double>{60.0, 60.0}));
}
