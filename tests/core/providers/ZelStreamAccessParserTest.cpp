/*
 * Feeds reply bodies as raw bytes to the stream-access parser and checks its two results. parse
 * turns a JSON object into a token endpoint or a stream URL, plus an optional code, status and
 * message, and throws ZelParseError for other bodies. composeError accepts a missing or unreadable
 * body and turns it into a ZelError whose kind depends on the code found there. The tables pair a
 * body with the expected fields, and the trace names the row that failed.
 */
#include "zel/providers/streamaccess/ZelStreamAccessParser.hpp"
#include "zel/ZelError.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace zel;

namespace {

// Copies the characters one to one, so malformed bytes such as \xff\xfe reach the parser unchanged
// and "" becomes an empty vector.
std::vector<std::uint8_t> bodyBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::optional<std::string> urlText(const std::optional<platform::Url>& url) {
    return url ? std::optional(url->absoluteString()) : std::nullopt;
}

// The status stays at 403 and the last argument stays empty, so differences between cases come
// from the body alone.
ZelError composed(const std::optional<std::string>& body) {
    ZelStreamAccessParser parser;
    auto error =
        parser.composeError(ZelHttpResponse{403, {}},
                            body ? std::optional(bodyBytes(*body)) : std::nullopt, std::nullopt);
    auto zelError = asZelError(error);
    // An ASSERT can't be used in a function that returns a value. The fallback below keeps the
    // caller running, and its kind matches no row, so the row fails as well.
    EXPECT_TRUE(zelError);
    return zelError.value_or(zel::error(ZelErrorType::configError));
}

} // namespace

TEST(ZelStreamAccessParserTest, ReadsTheTokenEndpointOrTheStream) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> akamai;
        std::optional<std::string> stream;
    };
    const std::vector<Case> cases = {
        {"stream text",
         R"({"data":{"stream":"https://cdn.example/a.m3u8"}})",
         {},
         "https://cdn.example/a.m3u8"},
        {"stream object with hls",
         R"({"data":{"stream":{"hls":"https://cdn.example/h.m3u8"}}})",
         {},
         "https://cdn.example/h.m3u8"},
        {"token endpoint wins over the stream",
         R"({"data":{"stream-access":["https://t.example/tok"],"stream":"https://cdn.example/a"}})",
         "https://t.example/tok",
         {}},
        {"first token endpoint counts",
         R"({"data":{"stream-access":["https://t.example/1","https://t.example/2"]}})",
         "https://t.example/1",
         {}},
        {"scheme-relative endpoint is https",
         R"({"data":{"stream-access":["//t.example/tok?u=//x"]}})",
         "https://t.example/tok?u=//x",
         {}},
        {"endpoint with its own scheme keeps it",
         R"({"data":{"stream-access":["http://t.example/a//b?next=//c"]}})",
         "http://t.example/a//b?next=//c",
         {}},
        // Once the token endpoint is named the stream is not read.
        {"empty endpoint list",
         R"({"data":{"stream-access":[],"stream":"https://cdn.example/a"}})",
         {},
         {}},
        {"endpoint that is no URL",
         R"({"data":{"stream-access":["no url"],"stream":"https://a/"}})",
         {},
         {}},
        {"endpoint of another scheme",
         R"({"data":{"stream-access":["ftp://t.example/tok"]}})",
         {},
         {}},
        {"endpoint list with a number falls back to the stream",
         R"({"data":{"stream-access":[1],"stream":"https://cdn.example/a"}})",
         {},
         "https://cdn.example/a"},
        {"stream of another scheme", R"({"data":{"stream":"file:///etc/passwd"}})", {}, {}},
        {"stream object without hls",
         R"({"data":{"stream":{"dash":"https://cdn.example/d"}}})",
         {},
         {}},
        {"data that is no object", R"({"data":["https://cdn.example/a"]})", {}, {}},
        {"no data", R"({"code":0})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = ZelStreamAccessParser().parse(bodyBytes(c.body));
        // Both fields are compared in each row, so a row that expects a token endpoint also
        // requires the stream URL to be empty.
        EXPECT_EQ(urlText(reply.akamaiStreamAccessUrl), c.akamai);
        EXPECT_EQ(urlText(reply.streamUrl), c.stream);
    }
}

TEST(ZelStreamAccessParserTest, ReadsCodeStatusAndMessageOnlyWithTheirTypes) {
    auto reply = ZelStreamAccessParser().parse(
        bodyBytes(R"({"code":209,"status":"error","message":"Not here","data":{}})"));
    EXPECT_EQ(reply.code, 209);
    EXPECT_EQ(reply.status, "error");
    EXPECT_EQ(reply.message, "Not here");

    // Valid JSON with wrong types must not throw. The text "209" is not converted to a number, and
    // each such field just stays empty.
    reply = ZelStreamAccessParser().parse(bodyBytes(R"({"code":"209","status":1,"message":null})"));
    EXPECT_FALSE(reply.code);
    EXPECT_FALSE(reply.status);
    EXPECT_FALSE(reply.message);
}

TEST(ZelStreamAccessParserTest, BodyThatIsNoJsonObjectFailsTheParse) {
    // "[]", "\"text\"", "12" and "null" are valid JSON but not objects, so they must fail like the
    // truncated and the non-JSON bodies instead of giving an empty reply.
    for (std::string body :
         {"", "<html>busy</html>", "[]", "\"text\"", "12", "null", "{\"data\":", "\xff\xfe"}) {
        EXPECT_THROW(ZelStreamAccessParser().parse(bodyBytes(body)), ZelParseError) << body;
    }
}

TEST(ZelStreamAccessParserTest, ComposesTheErrorOfAFailedReply) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        ZelErrorType type;
        std::int64_t internalCode;
        std::optional<std::string> message; // none: the kind's own text
    };
    // The code does two jobs: it picks the kind and is kept as the internal code. 209 picks the
    // geo-block kind, while 999 picks none, so the kind is the load error and 999 is still kept. A
    // readable body without a code gives the load error with 200; a missing body, or one that is
    // no JSON object, gives the general error with 203.
    const std::vector<Case> cases = {
        {"code with message", R"({"code":209,"message":"Not in your region"})",
         ZelErrorType::streamAccessGeoBlock, 209, "Not in your region"},
        {"code without message",
         R"({"code":201})",
         ZelErrorType::streamNotAllowedOnMultipleDevices,
         201,
         {}},
        {"code 220", R"({"code":220})", ZelErrorType::streamAccessConfigInputError, 220, {}},
        {"code outside the table", R"({"code":999,"message":"Odd"})",
         ZelErrorType::streamAccessLoadError, 999, "Odd"},
        // Only stream-access codes pick a kind: another kind's code stays an internal code.
        {"code of another kind", R"({"code":500})", ZelErrorType::streamAccessLoadError, 500, {}},
        {"code 211 in the gap", R"({"code":211})", ZelErrorType::streamAccessLoadError, 211, {}},
        {"no code", R"({"message":"Busy"})", ZelErrorType::streamAccessLoadError, 200, "Busy"},
        {"html body", "<html>502</html>", ZelErrorType::streamAccessError, 203, {}},
        {"array body", "[1]", ZelErrorType::streamAccessError, 203, {}},
        {"no body", std::nullopt, ZelErrorType::streamAccessError, 203, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = composed(c.body);
        // The expected texts are taken from the kind itself, so a change of wording there does not
        // break this test.
        const auto defaults = zel::error(c.type);
        EXPECT_EQ(error.type(), c.type);
        EXPECT_EQ(error.internalCode(), c.internalCode);
        EXPECT_EQ(error.localizedDescription(),
                  c.message.value_or(defaults.localizedDescription()));
        // The server's message replaces only the localized text; the technical one must remain
        // that of the kind.
        EXPECT_EQ(error.technicalDescription(), defaults.technicalDescription());
        EXPECT_FALSE(error.action());
    }
}
