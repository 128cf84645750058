/*
 * Checks how the composer extends a stream URL's query with an optional bitrate window "b" and a
 * DVR size "dw". Two tests pass quality and size in directly through compose(), the third lets the
 * composer read both from a player configuration. Whole URL strings are compared, so item order
 * and escaping count as well.
 */
#include "zel/providers/ZelPlayerStreamUrlComposer.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"

#include <gtest/gtest.h>

using namespace zel;
using platform::Url;

namespace {

using Ladder = std::vector<ZelStreamQuality::Bitrate>;

std::string compose(const std::string& url, const ZelStreamQuality* quality,
                    std::uint64_t dvrSize) {
    auto composed = *Url::parse(url);
    ZelPlayerStreamUrlComposer::composeStreamUrl(composed, quality, dvrSize);
    return composed.absoluteString();
}

} // namespace

// The window starts at the bitrate found at startIndex, enabled or not, and at 0 once the index
// passes the end. It closes at the last enabled entry, or at the largest 64-bit value if none is
// enabled. With startIndex 2 the ascending ladder gives 3000 from the disabled "hd" and 800 from
// "mid", hence b=3000-800.
TEST(ZelPlayerStreamUrlComposer, AppendsTheBitrateWindowAfterTheUrlsOwnItems) {
    struct Case {
        std::string name;
        bool enabled;
        std::uint64_t startIndex;
        std::optional<Ladder> ladder;
        std::string expectedQuery;
    };
    const Ladder ascending{{"low", 400, true}, {"mid", 800, true}, {"hd", 3000, false}};
    const std::vector<Case> cases{
        {"disabled", false, 0, ascending, "dw=600"},
        {"no ladder", true, 0, std::nullopt, "dw=600"},
        {"empty ladder", true, 0, Ladder{}, "dw=600"},
        {"window to the last enabled entry", true, 0, ascending, "b=400-800&dw=600"},
        {"start index counts disabled entries", true, 2, ascending, "b=3000-800&dw=600"},
        {"start index at the end", true, 3, ascending, "b=0-800&dw=600"},
        {"start index beyond the end", true, 99, ascending, "b=0-800&dw=600"},
        {"nothing enabled", true, 0, Ladder{{"a", 100, false}, {"b", 200, false}},
         "b=100-18446744073709551615&dw=600"},
        {"last enabled in list order, not the largest", true, 0,
         Ladder{{"a", 5000, true}, {"b", 300, true}, {"c", 9000, false}}, "b=5000-300&dw=600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZelStreamQuality quality;
        quality.enabled = c.enabled;
        quality.startIndex = c.startIndex;
        quality.availableBitrates = c.ladder;
        EXPECT_EQ(compose("https://cdn.example/live/index.m3u8", &quality, 600),
                  "https://cdn.example/live/index.m3u8?" + c.expectedQuery);
    }
}

TEST(ZelPlayerStreamUrlComposer, KeepsExistingItemsInOrderAndNeverReplacesThem) {
    ZelStreamQuality quality;
    quality.enabled = true;
    quality.availableBitrates = Ladder{{"only", 700, true}};
    // The query is kept as written, escapes and plain "=" and "*" in a value alike.
    EXPECT_EQ(compose("https://cdn.example/v.m3u8?token=a%26b%2Fc=/*&b=1&dw=5#start", &quality, 0),
              "https://cdn.example/v.m3u8?token=a%26b%2Fc=/*&b=1&dw=5&b=700-700&dw=0#start");
    // Without a quality there is no "b" item, but "dw" is written even when the size is 0.
    EXPECT_EQ(compose("http://cdn.example/v.m3u8", nullptr, 0), "http://cdn.example/v.m3u8?dw=0");
}

TEST(ZelPlayerStreamUrlComposer, ReadsQualityAndTheAdaptedDvrWindowFromTheConfiguration) {
    auto config = ZelPlayerConfig::create("https://cdn.example/v.m3u8");
    config->quality()->enabled = true;
    config->quality()->availableBitrates = Ladder{{"sd", 500, true}, {"hd", 4000, true}};
    auto url = *Url::parse("https://cdn.example/v.m3u8");
    ZelPlayerStreamUrlComposer::composeStreamUrl(url, *config);
    EXPECT_EQ(url.absoluteString(), "https://cdn.example/v.m3u8?b=500-4000&dw=600");

    config->dvr()->adaptTo(false);
    // The cap takes effect through adaptTo, so it has to be set first. At 1000 the 4000 entry no
    // longer closes the window, which shrinks from 500-4000 to 500-500.
    config->quality()->maxBitrate = 1000;
    config->quality()->adaptTo(false);
    // Composing appends to the URL in place, so a second run needs a freshly parsed one.
    url = *Url::parse("https://cdn.example/v.m3u8");
    ZelPlayerStreamUrlComposer::composeStreamUrl(url, *config);
    EXPECT_EQ(url.absoluteString(), "https://cdn.example/v.m3u8?b=500-500&dw=0");
}
