/*
 * Runs two message parsers and one message builder against good, mistyped and unreadable input.
 * Text becomes bytes and goes to a parser built anew for each row, so no row depends on another.
 * Heartbeat rows end in an error whose code tells an expired session from the rest, while position
 * rows end in a value with defaults for whatever could not be read. The audio track test goes the
 * other way and parses the built text back to compare its members.
 */
#include "zel/cast/ZelChromecastMessageChannelParsers.hpp"
#include "zel/cast/ZelChromeCastAudioTrackMessage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

using namespace zel;
using platform::cast::MediaStreamType;

namespace {

// Iterators do not convert to bytes, so the braces select the range constructor: one byte per
// char, no terminator, and an empty vector for empty text.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Depth 3 gives [[[]]], which is valid JSON, so a message holding it can be refused for its depth
// but not for its syntax.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(HeartbeatParserTest, Code100IsTheExpiredSessionEverythingElse1200) {
    struct Row {
        std::string message;
        std::int64_t code;
        std::int64_t internalCode;
    };
    // The number decides, so 100.0 matches while "100" and true do not. The last two rows are
    // valid JSON with code 100 and would give 1202 if read; their length and nesting alone turn
    // them into 1200.
    const std::vector<Row> rows = {
        {R"({"code": 100})", 1202, 100},
        {R"({"code": 100.0})", 1202, 100},
        {R"({"code": 101})", 1200, 1200},
        {R"({"code": "100"})", 1200, 1200},
        {R"({"code": true})", 1200, 1200},
        {R"({})", 1200, 1200},
        {R"([{"code": 100}])", 1200, 1200},
        {"100", 1200, 1200},
        {"", 1200, 1200},
        {"{not json", 1200, 1200},
        {R"({"code": 100, "pad": ")" + std::string(70000, 'x') + R"("})", 1200, 1200},
        {R"({"code": 100, "deep": )" + nested(40) + "}", 1200, 1200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message.substr(0, 40));
        const auto error = ZelChromecastMessageChannelParserHeartbeat().parse(bytes(row.message));
        EXPECT_EQ(error.code(), row.code);
        EXPECT_EQ(error.internalCode(), row.internalCode);
        EXPECT_FALSE(error.action());
    }
    const auto expired =
        ZelChromecastMessageChannelParserHeartbeat().parse(bytes(R"({"code":100})"));
    EXPECT_EQ(expired.type(), ZelErrorType::chromeCastErrorSessionExpired);
    EXPECT_EQ(expired.localizedDescription(), zel::error(expired.type()).localizedDescription());
}

TEST(StreamPositionParserTest, ReadsEachMemberByItsTypeWithDefaults) {
    using Range = ZelChromecastStreamPositionInformation::SeekableRange;
    struct Row {
        std::string message;
        MediaStreamType type;
        double position;
        double duration;
        std::optional<Range> range;
        bool isBreak;
    };
    // In these rows "vod" is buffered, other text is live, even "VOD", and a missing or non-text
    // type is unknown. Live rows keep duration -1 even when one is sent. They get a range once
    // details is an object, with 0 for unusable bounds. A break is assumed unless isBreak is a
    // real false.
    const std::vector<Row> rows = {
        {R"({"type":"vod","currentTime":12.5,"details":{"duration":600}})",
         MediaStreamType::buffered, 12.5, 600, std::nullopt, true},
        {R"({"type":"event","currentTime":30,"details":{"start":10,"end":70}})",
         MediaStreamType::live, 30, -1, Range{10, 70}, true},
        {R"({"type":"live","currentTime":30,"details":{}})", MediaStreamType::live, 30, -1,
         Range{0, 0}, true},
        {R"({"type":"live","currentTime":30})", MediaStreamType::live, 30, -1, std::nullopt, true},
        {R"({"type":"VOD","details":{"duration":600,"start":1,"end":2}})", MediaStreamType::live, 0,
         -1, Range{1, 2}, true},
        {R"({"currentTime":5,"details":{"duration":90},"isBreak":false})", MediaStreamType::unknown,
         5, 90, std::nullopt, false},
        {R"({"type":7,"currentTime":"5","details":[],"isBreak":"no"})", MediaStreamType::unknown, 0,
         -1, std::nullopt, true},
        {"[1,2]", MediaStreamType::unknown, 0, -1, std::nullopt, true},
        {"", MediaStreamType::unknown, 0, -1, std::nullopt, true},
        // Numbers no stream can have are read as missing.
        {R"({"type":"vod","currentTime":1e20,"details":{"duration":1e300}})",
         MediaStreamType::buffered, 0, -1, std::nullopt, true},
        {R"({"type":"vod","currentTime":1e400})", MediaStreamType::unknown, 0, -1, std::nullopt,
         true}, // beyond a double: no JSON the reader takes
        {R"({"type":"live","currentTime":-1e300,"details":{"start":1e10,"end":-1e12}})",
         MediaStreamType::live, 0, -1, Range{0, 0}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const auto info =
            ZelChromecastMessageChannelParserStreamPositionInformation().parse(bytes(row.message));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->streamType, row.type);
        EXPECT_EQ(info->currentStreamPosition, row.position);
        EXPECT_EQ(info->streamDuration, row.duration);
        EXPECT_EQ(info->seekableRange, row.range);
        EXPECT_EQ(info->isBreak, row.isBreak);
    }
}

TEST(AudioTrackMessageTest, NameCarriesTheIdentifierAndBadTextIsNotSent) {
    // The identifier travels as "name"; the display name stays behind. Its space would also trip
    // the compactness check below.
    const auto message =
        audioTrackSelectionMessage({"audio-de", "de", true, "Deutsch \"Kommentar\""});
    ASSERT_TRUE(message);
    EXPECT_EQ(nlohmann::json::parse(*message),
              (nlohmann::json{{"language", "de"}, {"name", "audio-de"}}));
    EXPECT_EQ(message->find(' '), std::string::npos) << "compact";
    const auto quoted = audioTrackSelectionMessage({R"(a"b\c)", "en", false, ""});
    ASSERT_TRUE(quoted);
    EXPECT_EQ(nlohmann::json::parse(*quoted)["name"], R"(a"b\c)") << "escaped, not joined";
    // These two bytes are not valid UTF-8 and cannot stand in JSON text, so there is no message at
    // all.
    EXPECT_FALSE(audioTrackSelectionMessage({"\xff\xfe", "en", false, ""}));
}
