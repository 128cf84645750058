// The frame reader and writer of the cast channel, the static device entries, and the readers
// of receiver messages with their bounds.
#include "zel/platform/cast/sender/CastFrame.hpp"
#include "CastProtocol.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"

#include <gtest/gtest.h>

using namespace zel::platform::cast;
using namespace zel::platform::cast::sender;

namespace {

// Exercises the cast sender's wire format and message readers in memory, with no socket or
// receiver. Frame tests start from the message built here, change one field, encode it and feed
// the bytes to a CastFrameReader, which keeps its state from one feed to the next. The address and
// envelope tests are tables of input and expected result, and print the input when a row fails.
// The status test runs in sequence, because its second reading is given the status found by the
// first.
CastWireMessage sample(std::string payload = R"({"type":"PING"})") {
    return {"sender-0", "receiver-0", "urn:x-cast:com.google.cast.tp.heartbeat", false,
            std::move(payload)};
}

// Builds just a frame's length prefix, four bytes with the most significant first. 64 * 1024 + 1
// is 0x00010001 and becomes 00 01 00 01. The casts keep the low eight bits of each shifted value.
std::vector<std::uint8_t> lengthOnly(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

} // namespace

// Both frames sit back to back in one buffer, so the reader has to find the boundary itself.
// Pieces of 1 and 3 bytes split even the four-byte length and force it to keep partial input
// between calls, while the full size delivers both messages in a single feed.
TEST(CastFrame, RoundTripsInPiecesOfAnySize) {
    auto first = *encodeCastFrame(sample());
    auto binary = sample("\x00\x01\xff");
    binary.binary = true;
    // The explicit length of 3 matters: a string made from the bare literal would stop at its
    // leading NUL. The byte 0xff is never valid UTF-8, so this payload can only travel with the
    // binary flag set.
    binary.payload = std::string("\0\1\xff", 3);
    const auto second = *encodeCastFrame(binary);
    first.insert(first.end(), second.begin(), second.end());
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, first.size()}) {
        CastFrameReader reader;
        std::vector<CastWireMessage> out;
        // The last piece may be shorter than the others, so its length is cut to what is left of
        // the buffer.
        for (std::size_t at = 0; at < first.size(); at += piece)
            ASSERT_TRUE(reader.feed(first.data() + at, std::min(piece, first.size() - at), out));
        ASSERT_EQ(out.size(), 2u) << piece;
        EXPECT_EQ(out[0], sample());
        EXPECT_EQ(out[1], binary);
    }
}

// A fault ends the stream for good: feed returns false, failed() holds, and even a valid frame is
// refused afterwards. Messages decoded before the fault stay in the output.
TEST(CastFrame, MalformedStreamsStopTheReader) {
    auto valid = *encodeCastFrame(sample());
    // The announced five bytes all follow, so the frame is complete and the body itself must be
    // rejected. With fewer bytes the reader could simply wait for more.
    std::vector<std::uint8_t> garbage = lengthOnly(5);
    garbage.insert(garbage.end(), {0xff, 0xff, 0xff, 0xff, 0xff});
    auto badUtf8 = *encodeCastFrame(sample("ok"));
    // The payload's last byte becomes a lone continuation byte.
    badUtf8.back() = 0x80;
    std::vector<std::uint8_t> afterValid = valid;
    afterValid.insert(afterValid.end(), garbage.begin(), garbage.end());
    // The first three rows hold nothing but a length, so the reader must refuse it at once instead
    // of waiting for a body of that size.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t messagesBefore;
    } cases[] = {
        {"zero length", lengthOnly(0), 0},
        {"length beyond the cap", lengthOnly(64 * 1024 + 1), 0},
        {"huge length", lengthOnly(0xffffffffu), 0},
        {"body that is no message", garbage, 0},
        {"text that is not UTF-8", badUtf8, 0},
        {"fault after a good frame", afterValid, 1},
    };
    for (const auto& c : cases) {
        CastFrameReader reader;
        std::vector<CastWireMessage> out;
        EXPECT_FALSE(reader.feed(c.bytes.data(), c.bytes.size(), out)) << c.name;
        EXPECT_TRUE(reader.failed()) << c.name;
        EXPECT_EQ(out.size(), c.messagesBefore) << c.name;
        // A failed reader stays failed.
        EXPECT_FALSE(reader.feed(valid.data(), valid.size(), out)) << c.name;
    }
}

TEST(CastFrame, EncoderRefusesWhatBreaksTheLimits) {
    // The payload alone is 65536 bytes, so the ids and the namespace push the body past the 64 KiB
    // cap. The 60 KiB payload at the end of the test leaves 4096 bytes for them and passes.
    EXPECT_FALSE(encodeCastFrame(sample(std::string(64 * 1024, 'x'))));
    auto noSource = sample();
    noSource.sourceID.clear();
    EXPECT_FALSE(encodeCastFrame(noSource));
    auto longNamespace = sample();
    // The whole frame is still far below 64 KiB here, which shows that the namespace has a limit
    // of its own.
    longNamespace.protocolNamespace = std::string(300, 'n');
    EXPECT_FALSE(encodeCastFrame(longNamespace));
    // 0xC3 opens a two-byte UTF-8 sequence that never gets its second byte. Text is checked when
    // encoding too, not just when reading.
    EXPECT_FALSE(encodeCastFrame(sample("\xc3")));
    EXPECT_TRUE(encodeCastFrame(sample(std::string(60 * 1024, 'x'))));
}

// An entry is a host, then optionally a colon and port, then optionally a comma and name. A
// missing port becomes 8009, but one that is present must be a whole number from 1 to 65535, so
// "80x" and "65536" fail. An IPv6 host needs brackets, which are stripped from the result; without
// them "::1:9000" is refused. A comma with no name after it is refused as well.
TEST(CastDeviceAddress, ParsesStaticEntries) {
    const struct {
        const char* entry;
        std::optional<CastDeviceAddress> expected;
    } cases[] = {
        {"127.0.0.1:8010", CastDeviceAddress{"127.0.0.1", 8010, std::nullopt}},
        {"tv.local:8009,Living room", CastDeviceAddress{"tv.local", 8009, "Living room"}},
        {"192.168.1.20", CastDeviceAddress{"192.168.1.20", 8009, std::nullopt}},
        {"[::1]:9000,Box", CastDeviceAddress{"::1", 9000, "Box"}},
        {"", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:80x", std::nullopt},
        {"::1:9000", std::nullopt},
        {"host:8009,", std::nullopt},
        {"bad host:8009", std::nullopt},
        {"$(reboot):8009", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCastDeviceAddress(c.entry), c.expected) << c.entry;
}

// Validity and request id are judged separately. A negative, huge, fractional or quoted id reads
// as 0 while the message stays valid; a missing type makes the message invalid, and then its id of
// 7 is dropped too. The deeply nested row has a type and is still refused.
TEST(CastProtocol, EnvelopeKeepsOnlySaneRequestIds) {
    const struct {
        const char* payload;
        bool valid;
        std::int64_t requestID;
    } cases[] = {
        {R"({"type":"MEDIA_STATUS","requestId":7})", true, 7},
        {R"({"type":"MEDIA_STATUS","requestId":-7})", true, 0},
        {R"({"type":"MEDIA_STATUS","requestId":1e300})", true, 0},
        {R"({"type":"MEDIA_STATUS","requestId":7.5})", true, 0},
        {R"({"type":"MEDIA_STATUS","requestId":"7"})", true, 0},
        {R"({"requestId":7})", false, 0},
        {R"([1,2])", false, 0},
        {"not json", false, 0},
        {R"({"type":"X","a":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]})", false, 0},
    };
    for (const auto& c : cases) {
        const auto envelope = protocol::readEnvelope(c.payload);
        EXPECT_EQ(envelope.valid, c.valid) << c.payload;
        EXPECT_EQ(envelope.requestID, c.requestID) << c.payload;
    }
}

TEST(CastProtocol, MediaStatusNumbersAndTextsAreBounded) {
    const std::string longTitle(10000, 'a');
    const auto payload = R"({"type":"MEDIA_STATUS","status":[{"mediaSessionId":3,)"
                         R"("playerState":"PAUSED","currentTime":1e20,"playbackRate":2,)"
                         R"("volume":{"level":7,"muted":true},)"
                         R"("media":{"contentId":"http://h/x.m3u8","streamType":"LIVE",)"
                         R"("duration":-5,"metadata":{"metadataType":1,"title":")" +
                         longTitle + R"("}}}]})";
    // No earlier status is passed, so everything checked below comes from this payload.
    // Out-of-range numbers are replaced rather than failing the message: position 1e20 becomes 0,
    // volume 7 becomes 1 and duration -5 becomes -1.
    const auto statuses = protocol::readMediaStatus(payload, std::nullopt);
    ASSERT_TRUE(statuses);
    ASSERT_EQ(statuses->size(), 1u);
    // This reference points into `statuses`, which has to outlive the second reading below, where
    // it serves as the earlier status.
    const auto& status = statuses->front();
    EXPECT_EQ(status.mediaSessionID, 3);
    EXPECT_EQ(status.playerState, MediaPlayerState::paused);
    EXPECT_EQ(status.streamPosition, 0);
    EXPECT_EQ(status.volume, 1.0f);
    EXPECT_TRUE(status.isMuted);
    ASSERT_TRUE(status.mediaInformation);
    EXPECT_EQ(status.mediaInformation->streamType, MediaStreamType::live);
    EXPECT_EQ(status.mediaInformation->streamDuration, -1);
    EXPECT_EQ(status.mediaInformation->metadata->string("title")->size(),
              protocol::maxReceiverText);

    // A later status without media keeps the media of the same media session.
    const auto later = protocol::readMediaStatus(
        R"({"type":"MEDIA_STATUS","status":[{"mediaSessionId":3,"playerState":"PLAYING"}]})",
        status);
    ASSERT_TRUE(later && later->size() == 1);
    EXPECT_EQ(later->front().mediaInformation, status.mediaInformation);
    // Entries without a media session are none.
    EXPECT_TRUE(protocol::readMediaStatus(
                    R"({"type":"MEDIA_STATUS","status":[{"playerState":"IDLE"}]})", std::nullopt)
                    ->empty());
}

TEST(CastProtocol, LoadCarriesMediaCredentialsAndCustomData) {
    MediaInformation information;
    information.contentURL = zel::platform::Url::parse("https://cdn.example/v.m3u8");
    information.contentType = "application/x-mpegURL";
    information.streamType = MediaStreamType::live;
    information.metadata = MediaMetadata(MediaMetadataType::movie);
    information.metadata->setString("title", "Final");
    information.customData = R"({"id":"42"})";
    MediaLoadOptions options;
    options.playPosition = 12.5;
    options.credentials = "token";
    // Custom data that is not JSON must not keep the message from being built; the other fields
    // are still found below.
    options.customData = "not json";
    const auto text = protocol::loadMessage(9, information, options);
    EXPECT_NE(text.find(R"("contentUrl":"https://cdn.example/v.m3u8")"), std::string::npos);
    EXPECT_NE(text.find(R"("streamType":"LIVE")"), std::string::npos);
    EXPECT_NE(text.find(R"("title":"Final")"), std::string::npos);
    // The custom data has to appear as a nested JSON object. Had it been written as a quoted
    // string, its inner quotes would be escaped and this search would miss it.
    EXPECT_NE(text.find(R"("customData":{"id":"42"})"), std::string::npos);
    EXPECT_NE(text.find(R"("credentials":"token")"), std::string::npos);
    EXPECT_NE(text.find(R"("currentTime":12.5)"), std::string::npos);
    EXPECT_NE(text.find(R"("requestId":9)"), std::string::npos);
}
