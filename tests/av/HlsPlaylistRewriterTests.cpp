// The GStreamer backend's playlist rewriter on playlists shaped like those origins serve
// (tests/data/hls: each playlist and, beside it, what the proxy must serve of it): every URI
// comes out absolute and through the proxy, resolved as the demuxer resolves it, and every
// other byte as written.
#include "HlsAttributeList.hpp"
#include "HlsPlaylistRewriter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zel::platform::av {
namespace {

const std::filesystem::path corpus = ZEL_TEST_DATA_DIR "/hls";

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Playlists, custom-scheme keys, resources and http(s) keys, each marked by where it goes.
HlsPlaylistRewriter proxyRewriter() {
    return HlsPlaylistRewriter(
        [](const std::string& url) { return "P<" + url + ">"; },
        [](const std::string& url) { return "K<" + url + ">"; },
        [](const std::string& url, bool isKey) { return (isKey ? "H<" : "S<") + url + ">"; });
}

struct CorpusCase {
    std::string name;
    std::string base;
    /// The URL the playlist was asked for, when not `base` (a redirect led to `base`).
    std::string loadedUrl;
    HlsVariables::Values imported;
    bool multivariant = false;
    HlsVariables::Values defined;
};

TEST(HlsPlaylistRewriterCorpusTest, EveryUriComesOutAbsoluteAndProxiedAndTheRestAsWritten) {
    const HlsVariables::Values multivariantDefined{{"edge", "https://edge-3.example/live/ch1"},
                                                   {"lang-name", "Deutsch"},
                                                   {"token", "a%2Fb~c"}};
    const std::vector<CorpusCase> cases{
        {"multivariant-renditions",
         "https://cdn.example/events/final/master.m3u8?token=abc123",
         "",
         {},
         true,
         {}},
        {"low-latency-live", "https://live.example/ll/720p/prog.m3u8", "", {}, false, {}},
        {"aes-keys", "http://media.example:8080/vod/match/index.m3u8", "", {}, false, {}},
        {"segment-names", "https://vod.example/archiv/saison-2025/spiel.m3u8", "", {}, false, {}},
        {"variables-multivariant",
         "https://cdn.example/live/ch1/master.m3u8",
         "https://entry.example/ch1/master.m3u8?lang=de&token=a%2Fb~c&token=second",
         {},
         true,
         multivariantDefined},
        {"variables-media",
         "https://edge-3.example/live/ch1/low/video.m3u8?token=a%2Fb~c&session=s-42",
         "",
         multivariantDefined,
         false,
         {{"edge", "https://edge-3.example/live/ch1"},
          {"seg", "chunk"},
          {"session", "s-42"},
          {"token", "a%2Fb~c"}}},
    };
    const auto rewriter = proxyRewriter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto base = Url::parse(c.base);
        ASSERT_TRUE(base);
        const auto rewritten =
            rewriter.rewrite(read(corpus / (c.name + ".m3u8")), *base,
                             {c.loadedUrl.empty() ? c.base : c.loadedUrl, c.imported});
        EXPECT_EQ(rewritten.playlist, read(corpus / (c.name + ".proxied.m3u8")));
        EXPECT_EQ(rewritten.multivariant, c.multivariant);
        EXPECT_EQ(rewritten.variables, c.defined);
    }
}

// A URI that no resolution makes a web address stays as written, as the demuxer would meet it.
TEST(HlsPlaylistRewriterCorpusTest, WhatCannotBeResolvedStaysAsWritten) {
    const auto base = *Url::parse("https://cdn.example/show/index.m3u8");
    const std::vector<std::pair<std::string, std::string>> cases{
        // The quote never closes: where the URI ends cannot be told.
        {"#EXT-X-KEY:METHOD=AES-128,URI=\"keys/1.bin",
         "#EXT-X-KEY:METHOD=AES-128,URI=\"keys/1.bin"},
        // Another scheme than http(s) for what is no key.
        {"#EXT-X-MAP:URI=\"data:video/mp4;base64,AAAA\"",
         "#EXT-X-MAP:URI=\"data:video/mp4;base64,AAAA\""},
        // A host no URL can hold.
        {"http://bad host/seg.ts", "http://bad host/seg.ts"},
        {"#EXT-X-PART:DURATION=1.0,URI=\"\"", "#EXT-X-PART:DURATION=1.0,URI=\"\""},
        // Comments and unknown tags are no attribute lists.
        {"# a note with URI=\"skd://x\"", "# a note with URI=\"skd://x\""},
        {"#EXT-X-UNKNOWN:URI=\"x.ts\"", "#EXT-X-UNKNOWN:URI=\"x.ts\""},
        // Only the attribute named URI holds the URI.
        {"#EXT-X-KEY:METHOD=AES-128,KEYFORMATURI=\"k.bin\",X-URI=\"k.bin\"",
         "#EXT-X-KEY:METHOD=AES-128,KEYFORMATURI=\"k.bin\",X-URI=\"k.bin\""},
        {"  \t", "  \t"},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(proxyRewriter().rewrite(line, base), expected);
    }
}

TEST(HlsAttributeListTest, QuotedValuesHoldCommasAndWhiteSpaceAfterACommaIsPassedOver) {
    struct Expected {
        std::string name;
        std::string value;
        bool quoted;
    };
    const std::vector<std::pair<std::string, std::vector<Expected>>> cases{
        {R"(BANDWIDTH=800000,CODECS="avc1.4d401e,mp4a.40.2",RESOLUTION=640x360)",
         {{"BANDWIDTH", "800000", false},
          {"CODECS", "avc1.4d401e,mp4a.40.2", true},
          {"RESOLUTION", "640x360", false}}},
        {"METHOD=AES-128, URI=\"k.bin\",\tIV=0x01",
         {{"METHOD", "AES-128", false}, {"URI", "k.bin", true}, {"IV", "0x01", false}}},
        // An attribute without '=' is passed over; an empty value is a value.
        {"GAP,DURATION=,URI=\"p.mp4\"", {{"DURATION", "", false}, {"URI", "p.mp4", true}}},
        // Whatever follows a closing quote up to the next comma belongs to nothing.
        {R"(NAME="a"b,URI="c")", {{"NAME", "a", true}, {"URI", "c", true}}},
        // An unclosed quote ends the list.
        {R"(TYPE=PART,URI="p.mp4,BYTERANGE-START=4)", {{"TYPE", "PART", false}}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto attributes = parseHlsAttributeList(text);
        ASSERT_EQ(attributes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(attributes[i].name, expected[i].name);
            EXPECT_EQ(attributes[i].value, expected[i].value);
            EXPECT_EQ(attributes[i].quoted, expected[i].quoted);
            EXPECT_EQ(text.substr(attributes[i].valueOffset, attributes[i].value.size()),
                      expected[i].value);
        }
    }
}

} // namespace
} // namespace zel::platform::av
