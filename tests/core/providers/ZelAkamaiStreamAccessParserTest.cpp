/*
 * Checks how an Akamai stream access reply in XML is read and how its token is joined to the
 * stream URL. The helpers wrap attributes in a minimal reply and run a fresh parser over it, so no
 * state passes between cases. The reply's fields are optional, and the tests keep absent values
 * apart from empty ones. A stream URL comes out only when the status is success and the url
 * attribute is an absolute web address.
 */
#include "zel/providers/streamaccess/ZelAkamaiStreamAccessParser.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace zel;

namespace {

ZelAkamaiStreamAccess parse(const std::string& body) {
    return ZelAkamaiStreamAccessParser().parse({body.begin(), body.end()});
}

// The attributes go in as written, so a caller has to supply the quotes and any character
// references itself.
std::string token(const std::string& attributes) {
    return "<?xml version=\"1.0\"?><data><token " + attributes + "/></data>";
}

} // namespace

TEST(ZelAkamaiStreamAccessStatusTest, TextsMatchExactly) {
    using S = ZelAkamaiStreamAccessStatus;
    // Each text is checked in both directions, so the status and its raw value must stay in step.
    for (auto [text, status] : std::vector<std::pair<std::string, S>>{{"0", S::success},
                                                                      {"-1", S::restricted},
                                                                      {"-2", S::blocked},
                                                                      {"-3", S::error},
                                                                      {"-4", S::tokenMissmatch},
                                                                      {"-6", S::streamRemoved},
                                                                      {"-7", S::unknown}}) {
        EXPECT_EQ(zelAkamaiStreamAccessStatusFromRawValue(text), status) << text;
        EXPECT_EQ(rawValue(status), text);
    }
    // Matching is by exact text, not by number: "00" and "+0" are refused although they equal 0,
    // and "-5" has no status.
    for (std::string text : {"-5", "", " 0", "0 ", "00", "+0", "1"})
        EXPECT_FALSE(zelAkamaiStreamAccessStatusFromRawValue(text)) << "[" << text << "]";
}

TEST(ZelAkamaiStreamAccessParserTest, SuccessAddsTheTokenAsIssued) {
    struct Case {
        const char* name;
        std::string attributes;
        // The expected full URL, or empty when the reply must not give one.
        std::optional<std::string> url;
    };
    // The token goes in as hdnea, after "?" or, if there is a query already, after "&", and before
    // a fragment: "m.m3u8?a=1#t" becomes "m.m3u8?a=1&hdnea=...#t". Characters that would end the
    // value or the query are escaped, such as "#" to %23. A percent sign stays when two hex digits
    // follow, as in "%2F", and becomes %25 otherwise, so "%G1" gives "%25G1". A missing token
    // leaves an empty value, while a missing or unusable url gives no stream URL.
    const std::vector<Case> cases = {
        {"plain", R"(status="0" auth="abc" url="https://cdn.example/m.m3u8")",
         "https://cdn.example/m.m3u8?hdnea=abc"},
        {"URL with a query keeps one question mark",
         R"(status="0" auth="abc" url="https://cdn.example/m.m3u8?a=1")",
         "https://cdn.example/m.m3u8?a=1&hdnea=abc"},
        {"token as the service issued it",
         R"(status="0" auth="exp=9~acl=/*~hmac=f0" url="https://cdn.example/m.m3u8?a=1#t")",
         "https://cdn.example/m.m3u8?a=1&hdnea=exp=9~acl=/*~hmac=f0#t"},
        {"every character a query may carry stays",
         R"(status="0" auth="a-._~!$'()*+,;=:@/?%2Fz" url="https://cdn.example/m.m3u8")",
         "https://cdn.example/m.m3u8?hdnea=a-._~!$'()*+,;=:@/?%2Fz"},
        {"token text cannot change the URL",
         R"(status="0" auth="h=f0&x=1#frag b" url="https://cdn.example/m.m3u8")",
         "https://cdn.example/m.m3u8?hdnea=h=f0%26x=1%23frag%20b"},
        {"what no URL may hold is escaped",
         "status=\"0\" auth=\"\xC3\xA9&#1;&#127;%G1%[]&lt;&gt;&quot;{|}^`\\\" "
         "url=\"https://cdn.example/m.m3u8\"",
         "https://cdn.example/m.m3u8?hdnea=%C3%A9%01%7F%25G1%25%5B%5D%3C%3E%22%7B%7C%7D%5E%60%5C"},
        {"no token", R"(status="0" url="https://cdn.example/m.m3u8")",
         "https://cdn.example/m.m3u8?hdnea="},
        {"no url", R"(status="0" auth="abc")", std::nullopt},
        {"url that is no URL", R"(status="0" auth="abc" url="not a url")", std::nullopt},
        {"url of another scheme", R"(status="0" auth="abc" url="file:///etc/passwd")",
         std::nullopt},
        {"relative url", R"(status="0" auth="abc" url="/m.m3u8")", std::nullopt},
        {"url only read on success", R"(status="-1" auth="abc" url="https://cdn.example/m")",
         std::nullopt},
        {"no status", R"(auth="abc" url="https://cdn.example/m")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = parse(token(c.attributes));
        // Both sides are compared as optionals, so a missing URL and an unexpected one fail the
        // same check.
        EXPECT_EQ(reply.streamUrl ? std::optional(reply.streamUrl->absoluteString()) : std::nullopt,
                  c.url);
    }
}

TEST(ZelAkamaiStreamAccessParserTest, ReadsEachAttributeOnlyWhenPresent) {
    auto reply = parse(token(R"(status="-1" auth="t" statustext="geo" comment="Not here")"));
    EXPECT_EQ(reply.status, ZelAkamaiStreamAccessStatus::restricted);
    EXPECT_EQ(reply.authentication, "t");
    EXPECT_EQ(reply.statusText, "geo");
    EXPECT_EQ(reply.comment, "Not here");

    // "-5" is no known status, so the field stays empty as if the attribute were absent. The empty
    // comment is present and must come back as "", not as missing.
    reply = parse(token(R"(status="-5" comment="")"));
    EXPECT_FALSE(reply.status);
    EXPECT_FALSE(reply.authentication);
    EXPECT_FALSE(reply.statusText);
    EXPECT_EQ(reply.comment, "");

    // Of several tokens the first counts.
    reply = parse(R"(<data><token status="-2"/><token status="0"/></data>)");
    EXPECT_EQ(reply.status, ZelAkamaiStreamAccessStatus::blocked);
}

TEST(ZelAkamaiStreamAccessParserTest, AnythingButDataWithATokenGivesNothing) {
    // The token counts only as a direct child of a data root, which rules out the nested, bare and
    // differently named forms. In the last body the status is an entity that stands for "-1", and
    // it must not be expanded into a status.
    for (std::string body :
         {std::string(), std::string("not xml"), std::string("<data><token"),
          std::string(R"(<other><token status="0"/></other>)"),
          std::string(R"(<data><inner><token status="0"/></inner></data>)"),
          std::string(R"(<token status="0"/>)"), std::string(R"({"token":{"status":"0"}})"),
          std::string("<!DOCTYPE d [<!ENTITY e \"-1\">]><data><token "
                      "status=\"&e;\"/></data>")}) {
        const auto reply = parse(body);
        EXPECT_FALSE(reply.status) << body;
        EXPECT_FALSE(reply.authentication) << body;
        EXPECT_FALSE(reply.streamUrl) << body;
    }
}
