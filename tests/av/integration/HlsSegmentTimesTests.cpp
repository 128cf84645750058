/*
 * Checks the map from absolute URL to start time in seconds that hlsSegmentStartTimes builds from
 * a playlist's text and its base URL. One test compares each entry for a media playlist; the other
 * expects an empty map for a multivariant one. Both use literal strings, so neither needs a
 * server.
 */
#include "HlsSegmentTimes.hpp"

#include <gtest/gtest.h>

namespace zel::platform::av {
namespace {

TEST(HlsSegmentTimesTest, EachSegmentStartsAfterTheDurationsListedBeforeIt) {
    // Relative URIs resolve against this URL's folder: ../shared/part.m4s becomes
    // /vod/shared/part.m4s.
    const auto base = *Url::parse("https://cdn.example/vod/video/index.m3u8");
    const auto starts = hlsSegmentStartTimes("#EXTM3U\r\n"
                                             "#EXT-X-TARGETDURATION:6\r\n"
                                             "#EXT-X-MAP:URI=\"init.mp4\"\r\n"
                                             "#EXTINF:6.006,first, with a title\r\n"
                                             "seg0.m4s\r\n"
                                             "#EXTINF:5.5,\r\n"
                                             "#EXT-X-BYTERANGE:1000@0\r\n"
                                             "../shared/part.m4s\r\n"
                                             "#EXTINF:4,\r\n"
                                             "#EXT-X-BYTERANGE:1000@1000\r\n"
                                             "../shared/part.m4s\r\n"
                                             "#EXTINF:2,\r\n"
                                             "https://other.example/last.m4s\r\n"
                                             "#EXT-X-ENDLIST\r\n",
                                             base);
    // The last start is 6.006 + 5.5 + 4 = 15.506, so the second byte range still adds its 4 s. The
    // init.mp4 of the map tag gets no entry.
    const std::map<std::string, double> expected = {
        {"https://cdn.example/vod/video/seg0.m4s", 0.0},
        // Byte ranges of one file: it starts where it is first listed.
        {"https://cdn.example/vod/shared/part.m4s", 6.006},
        {"https://other.example/last.m4s", 15.506},
    };
    // With equal sizes, finding each expected URL below also rules out extra ones.
    ASSERT_EQ(starts.size(), expected.size());
    for (const auto& [url, start] : expected) {
        ASSERT_TRUE(starts.contains(url)) << url;
        // Sums of decimal fractions are inexact in binary, hence the tolerance.
        EXPECT_NEAR(starts.at(url), start, 1e-9) << url;
    }
}

TEST(HlsSegmentTimesTest, AMultivariantPlaylistHasNoSegments) {
    const auto base = *Url::parse("https://cdn.example/vod/master.m3u8");
    // This URI follows a stream tag, not an EXTINF duration, so it must not count as a segment.
    EXPECT_TRUE(hlsSegmentStartTimes("#EXTM3U\n"
                                     "#EXT-X-STREAM-INF:BANDWIDTH=800000\n"
                                     "video/index.m3u8\n",
                                     base)
                    .empty());
}

} // namespace
} // namespace zel::platform::av
