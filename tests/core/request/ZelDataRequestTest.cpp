/*
 * Checks how a request description turns into a platform HTTP request and how the reply turns into
 * a single value or error. The task tests create a simulated platform first, script its replies
 * and subscribe through the shared run helper, which writes the result into a caller-owned
 * outcome. With the standard loader nothing arrives until the test drives the simulated loop, so
 * the order is script, subscribe, run, then inspect. Method names, form encoding, request
 * composition and URL conversion are tested as plain calls without a loop.
 */
#include "zel/ZelError.hpp"
#include "zel/ZelURLConvertible.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zel;
using platform::HttpReply;
using platform::HttpRequest;

namespace {

// Dereferences the parse result unchecked, so pass only text that parses; the bad URL texts
// further down go to ZelURLConvertible directly.
platform::Url url(const std::string& text) {
    return *platform::Url::parse(text);
}

std::string header(const HttpRequest& request, const std::string& name) {
    std::string joined;
    int count = 0;
    for (const auto& [n, v] : request.headers)
        if (platform::headerNameEquals(n, name)) {
            joined = v;
            ++count;
        }
    return count == 1 ? joined : (count ? "<repeated>" : "<none>");
}

// Keeps the arguments of the latest call and answers with a fixed error, so a test can tell from
// the error code that the composer's result, and not the plain error, reached the subscriber.
struct RecordingComposer : ZelDataRequestErrorComposer {
    int calls = 0;
    std::optional<ZelHttpResponse> response;
    std::optional<std::vector<std::uint8_t>> data;
    std::optional<std::string> error;
    std::exception_ptr composeError(const std::optional<ZelHttpResponse>& r,
                                    const std::optional<std::vector<std::uint8_t>>& d,
                                    const std::optional<std::string>& e) override {
        ++calls;
        response = r;
        data = d;
        error = e;
        return std::make_exception_ptr(zel::error(ZelErrorType::heartbeatValidationError));
    }
};

// Values and errors raise the same counter, so a count of 1 rules out a value followed by an error
// as well as a repeated value.
struct RequestOutcome {
    std::optional<std::vector<std::uint8_t>> value;
    std::exception_ptr error;
    int deliveries = 0;
};

// Both callbacks write through a reference, so the outcome has to outlive the exchange. Callers
// may drop the returned handle: the status test does so and still gets its delivery. Keep it only
// to dispose early.
template <class Parser>
platform::rx::DisposablePtr run(ZelUrlRequest request, std::shared_ptr<Parser> parser,
                                RequestOutcome& outcome) {
    return ZelDataRequestTask<Parser>::create(std::move(request), std::move(parser))
        ->asObservable()
        .subscribe(
            [&](const auto& v) {
                outcome.value = v;
                ++outcome.deliveries;
            },
            [&](std::exception_ptr e) {
                outcome.error = e;
                ++outcome.deliveries;
            });
}

// Throws whatever the bytes are, so the reply body has no influence on the outcome.
struct ThrowingParser : ZelParser<std::vector<std::uint8_t>> {
    std::vector<std::uint8_t> parse(const std::vector<std::uint8_t>&) override {
        throw ZelParseError::unexpectedFormatException();
    }
};

} // namespace

// Matching is by exact text: different case, a leading blank, another HTTP verb or empty text give
// no method at all, with no fallback to GET.
TEST(ZelUrlRequestMethod, MadeFromExactlyItsRawText) {
    EXPECT_EQ(zelUrlRequestMethodFromRawValue("POST"), ZelUrlRequestMethod::post);
    EXPECT_EQ(zelUrlRequestMethodFromRawValue("GET"), ZelUrlRequestMethod::get);
    for (const char* text : {"post", "Get", " GET", "PUT", ""})
        EXPECT_EQ(zelUrlRequestMethodFromRawValue(text), std::nullopt) << text;
    EXPECT_STREQ(rawValue(ZelUrlRequestMethod::post), "POST");
    EXPECT_STREQ(rawValue(ZelUrlRequestMethod::get), "GET");
}

// Escaping works on UTF-8 bytes, so "ä" becomes the two escapes %C3%A4. A blank turns into %20 and
// not "+", while a real "+" becomes %2B. Numbers and booleans are written as plain text.
TEST(ZelUrlRequest, FormEncodingEscapesAllButUnreservedSlashAndQuestionMark) {
    EXPECT_EQ(percentEscaped({{"a b", std::string("x&y/z?")}}), "a%20b=x%26y/z?");
    EXPECT_EQ(
        percentEscaped(
            {{"n", std::int64_t{42}}, {"ok", true}, {"no", false}, {"u", std::string("ä=+")}}),
        "n=42&ok=true&no=false&u=%C3%A4%3D%2B");
    EXPECT_EQ(percentEscaped({}), "");
}

// Each case fills in a fresh GET request and lists the method, body and Content-Type expected from
// it; a body of nullopt means that none is attached.
TEST(ZelDataRequestTaskLoader, ComposesThePlatformRequest) {
    struct Case {
        std::string name;
        std::function<void(ZelUrlRequest&)> fill;
        std::string method;
        std::optional<std::string> body;
        std::string contentType;
    };
    std::vector<Case> cases{
        {"json body forces POST",
         [](ZelUrlRequest& r) {
             r.httpBody = std::make_shared<nlohmann::json>(nlohmann::json{{"ticket", "t1"}});
         },
         "POST", R"({"ticket":"t1"})", "<none>"},
        {"form body stays on GET",
         [](ZelUrlRequest& r) {
             r.params = ZelFormParameters{{"spc", std::string("a b")}};
         },
         "GET", "spc=a%20b", "<none>"},
        {"json wins over form",
         [](ZelUrlRequest& r) {
             // With both bodies set, the JSON one is sent and the form is dropped. An empty JSON
             // object still counts as a body, so "{}" goes out and the method becomes POST.
             r.params = ZelFormParameters{{"a", std::string("b")}};
             r.httpBody = std::make_shared<nlohmann::json>(nlohmann::json::object());
         },
         "POST", "{}", "<none>"},
        {"content types joined in one header",
         [](ZelUrlRequest& r) {
             r.contentType = std::vector<std::string>{"application/json", "text/plain"};
         },
         "GET", std::nullopt, "application/json,text/plain"},
        {"header field and content type add up",
         [](ZelUrlRequest& r) {
             // The two sources are merged into one header, with the explicit field first and the
             // content type list after it: "a/b" plus "application/json" gives
             // "a/b,application/json".
             r.httpHeaderFields = std::map<std::string, std::string>{{"Content-Type", "a/b"},
                                                                     {"authorization", "k"}};
             r.contentType = std::vector<std::string>{"application/json"};
         },
         "GET", std::nullopt, "a/b,application/json"},
        {"unwritable json goes without body",
         [](ZelUrlRequest& r) {
             // These bytes are not valid UTF-8, so the JSON library refuses to write them out. The
             // method has still switched to POST, because that depends on the JSON being set and
             // not on its text.
             r.httpBody = std::make_shared<nlohmann::json>(nlohmann::json{{"bad", "\xff\xfe"}});
         },
         "POST", std::nullopt, "<none>"},
    };
    for (const auto& c : cases) {
        // Starting from GET shows that a POST in the result comes from the JSON body. The query in
        // the URL must survive unchanged, even when form parameters are present.
        ZelUrlRequest request(url("https://api.example.com/v1/x?keep=1"), ZelUrlRequestMethod::get);
        c.fill(request);
        auto out = ZelDataRequestTaskLoaderNSURLSession::composeNSURLSessionRequest(request);
        EXPECT_EQ(out.method, c.method) << c.name;
        EXPECT_EQ(out.url, "https://api.example.com/v1/x?keep=1") << c.name;
        // Mapped to optional text so that a missing body and an empty one compare as different.
        EXPECT_EQ(out.body ? std::optional(platform::toText(*out.body)) : std::nullopt, c.body)
            << c.name;
        EXPECT_EQ(header(out, "Content-Type"), c.contentType) << c.name;
        // No case sets a timeout, so this is the default.
        EXPECT_DOUBLE_EQ(out.timeoutSeconds, 60.0);
    }
}

// Statuses 299 and 300 sit on either side of the border between success and failure. An empty body
// does not make a success status fail, and the composer is called only on failure.
TEST(ZelDataRequestTask, StatusDecidesBetweenSuccessAndComposedError) {
    struct Case {
        std::string name;
        std::optional<int> status; // none: no response at all
        std::string body;
        bool withComposer;
        bool success;
        int composerCalls;
    };
    for (const auto& c : std::vector<Case>{
             {"299 with body", 299, "ok", true, true, 0},
             {"300 with body", 300, "moved", true, false, 1},
             {"500 without composer", 500, "ignored", false, false, 0},
             {"no response", std::nullopt, "", true, false, 1},
             {"204 empty", 204, "", true, true, 0},
             {"200 empty", 200, "", false, true, 0},
         }) {
        zel::test::SimPlatform sim;
        // A case without a status fails in transport, so the task gets an error text in place of a
        // reply.
        if (c.status)
            sim.http().reply("*", "https://h.example/x", *c.status, c.body);
        else
            sim.http().failTransport("*", "https://h.example/x", "connection refused");
        ZelUrlRequest request(url("https://h.example/x"), ZelUrlRequestMethod::get);
        auto composer = std::make_shared<RecordingComposer>();
        if (c.withComposer)
            request.errorComposer = composer;
        RequestOutcome outcome;
        run(request, std::make_shared<ZelParserRaw>(), outcome);
        // The subscriber must not be called while subscribe is still running; the reply comes only
        // once the simulated loop is run below.
        EXPECT_EQ(outcome.deliveries, 0) << c.name << ": delivered inside subscribe";
        sim.runUntilIdle();
        EXPECT_EQ(outcome.deliveries, 1) << c.name;
        EXPECT_EQ(outcome.value.has_value(), c.success) << c.name;
        EXPECT_EQ(composer->calls, c.composerCalls) << c.name;
        // 501 is the code of the recording composer's error, which shows that it was passed on in
        // place of the plain one.
        if (!c.success && c.withComposer) {
            EXPECT_EQ(asZelError(outcome.error)->code(), 501) << c.name;
        }
        // Without a composer the subscriber gets the plain request error, which carries the HTTP
        // status; here that is the 500 case.
        if (!c.success && !c.withComposer) {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const ZelDataRequestError& e) {
                EXPECT_EQ(e.status(), c.status) << c.name;
            } catch (...) {
                ADD_FAILURE() << c.name << ": not the plain error";
            }
        }
        // A transport failure hands the composer the error text alone, with neither response nor
        // data.
        if (c.name == "no response") {
            EXPECT_FALSE(composer->response.has_value());
            EXPECT_FALSE(composer->data.has_value());
            EXPECT_EQ(composer->error, "connection refused");
        }
        if (c.name == "300 with body") {
            EXPECT_EQ(composer->response->statusCode, 300);
            EXPECT_EQ(platform::toText(*composer->data), "moved");
        }
    }
}

// The status is 200, so the parser is reached, and its exception must arrive with its own type and
// not wrapped in a request error.
TEST(ZelDataRequestTask, ParserErrorsPassOnAsThrown) {
    zel::test::SimPlatform sim;
    sim.http().reply("GET", "https://h.example/cfg", 200, "not json");
    RequestOutcome outcome;
    run(ZelUrlRequest(url("https://h.example/cfg"), ZelUrlRequestMethod::get),
        std::make_shared<ThrowingParser>(), outcome);
    sim.runUntilIdle();
    // Stops the test here if no error came, since rethrowing a null exception pointer is
    // undefined.
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), ZelParseError);
}

// The reply is scripted to take 5 simulated seconds and the handle is disposed before any time
// passes. The request must still be sent. Moving the parser into the task leaves the test only a
// weak pointer, so its expiry shows that the task has released it.
TEST(ZelDataRequestTask, DisposingEarlyLetsTheExchangeRunAndTheTaskGo) {
    zel::test::SimPlatform sim;
    sim.http().reply("GET", "https://h.example/slow", 200, "body", {}, 5.0);
    auto parser = std::make_shared<ZelParserRaw>();
    std::weak_ptr<ZelParserRaw> weakParser = parser;
    RequestOutcome outcome;
    auto handle = run(ZelUrlRequest(url("https://h.example/slow"), ZelUrlRequestMethod::get),
                      std::move(parser), outcome);
    handle->dispose();
    sim.advance(5.0);
    EXPECT_EQ(sim.http().requests().size(), 1u);
    EXPECT_TRUE(weakParser.expired()); // the task let go of itself after the reply
}

TEST(ZelDataRequestTask, LoaderCanBeReplacedForEveryTask) {
    zel::test::SimPlatform sim;
    // Emits its bytes on subscription, so the value arrives without running the loop.
    struct Canned : ZelDataRequestTaskLoaderNSURLSession {
        platform::rx::Single<std::vector<std::uint8_t>> request(const ZelUrlRequest&) override {
            return platform::rx::Single<std::vector<std::uint8_t>>::just({'h', 'i'});
        }
    };
    // The factory is shared by the tasks, so the previous one is kept and put back. That happens
    // before the ASSERT below, because a failed ASSERT leaves the test at once and would leak the
    // replacement into later tests.
    auto saved = defaultLoaderType();
    defaultLoaderType() = [] { return std::make_shared<Canned>(); };
    RequestOutcome outcome;
    run(ZelUrlRequest(url("https://nowhere.example/"), ZelUrlRequestMethod::get),
        std::make_shared<ZelParserRaw>(), outcome);
    defaultLoaderType() = saved;
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(platform::toText(*outcome.value), "hi");
    EXPECT_TRUE(sim.http().requests().empty());
}

// Empty text and text with a blank are refused with the configuration error, whose public and
// internal codes are both 100. A value that already is a URL comes back equal.
TEST(ZelURLConvertible, TextThatIsNoUrlThrowsConfigurationError) {
    for (std::string bad : {"", "http://exa mple.com", "has space"}) {
        try {
            ZelURLConvertible(bad).asURL();
            ADD_FAILURE() << "'" << bad << "' converted";
        } catch (const ZelError& e) {
            EXPECT_EQ(e.code(), 100);
            EXPECT_EQ(e.internalCode(), 100);
        }
    }
    EXPECT_EQ(ZelURLConvertible("https://e.example/c.json").asURL().absoluteString(),
              "https://e.example/c.json");
    auto u = url("https://e.example/a?b=c");
    EXPECT_EQ(ZelURLConvertible(u).asURL(), u);
}
