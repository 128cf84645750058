// The pieces of the GStreamer backend's key path that need no pipeline: the playlist rewriter
// and the ClearKey licence request.
#include "ClearKey.hpp"
#include "HlsPlaylistRewriter.hpp"

#include "zel/platform/Base64.hpp"
#include "zel/platform/av/MediaError.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::av;

namespace {

// Wraps rewritten addresses in visible markers: P<...> from the playlist callback and K<...> from
// the key callback. The expected text then shows which callback handled each address and the exact
// URL it was given.
HlsPlaylistRewriter rewriter() {
    return HlsPlaylistRewriter([](const std::string& url) { return "P<" + url + ">"; },
                               [](const std::string& url) { return "K<" + url + ">"; });
}

ClearKey::Data bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace

// Each playlist address is made absolute against the base before it goes to the callback.
// "audio/en.m3u8" resolves under /show/, "/iframes.m3u8" resolves from the host root, and the
// base's own query is not carried over. The CRLF line ends must survive.
TEST(HlsPlaylistRewriterTest, MasterPlaylistsKeepTheProxyInThePathOfEveryPlaylist) {
    const auto base = *Url::parse("https://cdn.example/show/master.m3u8?tok=1");
    const std::string master =
        "#EXTM3U\r\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",URI=\"audio/en.m3u8\"\r\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1000,AUDIO=\"a\"\r\n"
        "video/index.m3u8\r\n"
        "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=100,URI=\"/iframes.m3u8\"\r\n"
        "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"skd://session-1\"\r\n";
    EXPECT_EQ(
        rewriter().rewrite(master, base),
        "#EXTM3U\r\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\","
        "URI=\"P<https://cdn.example/show/audio/en.m3u8>\"\r\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=1000,AUDIO=\"a\"\r\n"
        "P<https://cdn.example/show/video/index.m3u8>\r\n"
        "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=100,URI=\"P<https://cdn.example/iframes.m3u8>\"\r\n"
        "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"K<skd://session-1>\"\r\n");
}

// Segments, the init map and keys with an ordinary web address become absolute origin URLs without
// a marker. Only keys with a custom scheme, such as skd or custom, go through the key callback.
TEST(HlsPlaylistRewriterTest, MediaPlaylistsSendSegmentsToTheOriginAndCustomKeysToTheProxy) {
    const auto base = *Url::parse("http://127.0.0.1:8080/aes/index.m3u8");
    const std::string media = "#EXTM3U\n"
                              "#EXT-X-MAP:URI=\"init.mp4\"\n"
                              "#EXT-X-KEY:METHOD=AES-128,URI=\"skd://content-1\",IV=0x01\n"
                              "#EXTINF:2.0,\n"
                              "seg000.ts\n"
                              "#EXT-X-KEY:METHOD=AES-128,URI=\"keys/2.bin\"\n"
                              "#EXTINF:2.0,\n"
                              "https://other.example/seg001.ts\n"
                              "#EXT-X-KEY:METHOD=AES-128,KEYFORMATURI=\"x\",URI=\"custom://abc\"\n"
                              "#EXT-X-KEY:METHOD=AES-128,URI=\"unterminated\n"
                              "# a comment with URI=\"skd://x\"\n"
                              "#EXT-X-ENDLIST";
    EXPECT_EQ(rewriter().rewrite(media, base),
              "#EXTM3U\n"
              "#EXT-X-MAP:URI=\"http://127.0.0.1:8080/aes/init.mp4\"\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"K<skd://content-1>\",IV=0x01\n"
              "#EXTINF:2.0,\n"
              "http://127.0.0.1:8080/aes/seg000.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"http://127.0.0.1:8080/aes/keys/2.bin\"\n"
              "#EXTINF:2.0,\n"
              "https://other.example/seg001.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,KEYFORMATURI=\"x\",URI=\"K<custom://abc>\"\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"unterminated\n"
              "# a comment with URI=\"skd://x\"\n"
              "#EXT-X-ENDLIST");
}

// The key id is 16 bytes and depends on the content id alone: equal input gives equal ids,
// different input different ones.
TEST(ClearKeyTest, LicenceRequestNamesTheKeyIdAndBindsTheCertificate) {
    const auto keyId = ClearKey::keyIdFor(bytes("content-1"));
    ASSERT_EQ(keyId.size(), 16u);
    EXPECT_EQ(keyId, ClearKey::keyIdFor(bytes("content-1")));
    EXPECT_NE(keyId, ClearKey::keyIdFor(bytes("content-2")));

    const auto request = ClearKey::licenceRequest(bytes("CERT"), keyId);
    const auto json = nlohmann::json::parse(request.begin(), request.end());
    // The id travels in the URL-safe base64 alphabet, as the single entry of an array.
    EXPECT_EQ(json["kids"], nlohmann::json::array({base64Encode(keyId, Base64Alphabet::url)}));
    EXPECT_EQ(json["type"], "temporary");
    // SHA-256 of "CERT", base64url.
    EXPECT_EQ(json["cert"], "_DyOY7UTElq8vFJ8mxjBodrXb4fQOxJ2CaiWA9XQxcE");
    // With the key id unchanged, another certificate must still change the request, since its hash
    // is part of it. An empty certificate is refused with an exception.
    EXPECT_NE(ClearKey::licenceRequest(bytes("CERT2"), keyId), request);
    EXPECT_THROW(ClearKey::licenceRequest({}, keyId), MediaException);
}
