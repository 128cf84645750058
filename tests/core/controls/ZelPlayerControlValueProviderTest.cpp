/*
 * Checks how playback times become text, both from values handed in and from the target's stream
 * data when the argument is empty. Fractions are multiplied by the rounded duration, while
 * durations and offsets are plain seconds. Every case goes through one provider per test, whose
 * target must be set before its data can count.
 */
#include "ControlBindingTestSupport.hpp"

#include "zel/controls/ZelPlayerControlValueProvider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zel;
using zel::test::RecordingPlaybackTarget;

namespace {

// Neither value can be converted to an integer with a defined result, so the provider has to catch
// both before it splits seconds into fields.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

} // namespace

TEST(ZelPlayerControlValueProviderTest, TextsFromGivenValues) {
    // The duration 99.6 is rounded to 100 before the fraction applies: 1.5 gives 150 s, so
    // "02:30". A fraction that is no number counts as 0, which leaves the whole 100 s, "01:40", as
    // remaining.
    auto target = RecordingPlaybackTarget::vod(99.6f);
    ZelPlayerControlValueProvider provider;
    provider.setPlaybackControlable(target);
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The calls run while this table is being built, so the target is already set by then.
    // Durations are rounded but offsets are cut: 3725.5 becomes 3726 and 3725.9 becomes 3725. The
    // cap is the largest signed 64-bit number of seconds, 9223372036854775807, which is
    // 2562047788015215 h 30 min 7 s. An infinite offset is not capped but counts as zero.
    const Row rows[] = {
        {"elapsed: 99.6 s rounds to 100, times 0.5", provider.elapsedTimeText(0.5f), "00:50"},
        {"remaining of the same", provider.remainingTimeText(0.5f), "00:50"},
        {"elapsed of a fraction that is no number", provider.elapsedTimeText(notANumber), "00:00"},
        {"remaining of a fraction that is no number", provider.remainingTimeText(notANumber),
         "01:40"},
        {"elapsed past the end", provider.elapsedTimeText(1.5f), "02:30"},
        {"remaining past the end is never negative", provider.remainingTimeText(1.5f), "00:00"},
        {"elapsed before the start is never negative", provider.elapsedTimeText(-0.5f), "00:00"},
        {"offset 3725.9 cut to 1 h 2 min 5 s", provider.livestreamOffsetText(3725.9f), "-01:02:05"},
        {"offset -4", provider.livestreamOffsetText(-4.0f), "-00:00"},
        {"offset NaN", provider.livestreamOffsetText(notANumber), "-00:00"},
        {"offset infinite", provider.livestreamOffsetText(inf), "-00:00"},
        {"duration 3725.5 rounds half up", provider.durationTimeText(3725.5), "01:02:06"},
        {"duration NaN", provider.durationTimeText(std::nan("")), "00:00"},
        {"duration -1 (no item yet)", provider.durationTimeText(-1.0), "00:00"},
        {"duration 1e20 is capped, not undefined", provider.durationTimeText(1e20),
         "2562047788015215:30:07"},
        {"offset 1e20 is capped", provider.livestreamOffsetText(1e20f), "-2562047788015215:30:07"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, row.expected) << row.name;
}

TEST(ZelPlayerControlValueProviderTest, FallsBackOnTheTargetsStreamData) {
    ZelPlayerControlValueProvider provider;
    // Without a target: zero minutes and seconds, the offset with its sign.
    EXPECT_EQ(provider.elapsedTimeText(std::nullopt), "00:00");
    EXPECT_EQ(provider.remainingTimeText(std::nullopt), "00:00");
    EXPECT_EQ(provider.durationTimeText(std::nullopt), "00:00");
    EXPECT_EQ(provider.livestreamOffsetText(std::nullopt), "-00:00");
    EXPECT_EQ(provider.elapsedTimeText(0.5f), "00:00") << "no duration without a target";

    auto target = RecordingPlaybackTarget::vod(3600.4f);
    // The duration 3600.4 rounds to 3600, so a quarter is 900 s elapsed and 2700 s remaining. The
    // offset 42.9 is cut to 42.
    target->data->setPositionPercent(0.25f);
    target->data->setLivestreamOffset(42.9f);
    provider.setPlaybackControlable(target);
    EXPECT_EQ(provider.elapsedTimeText(std::nullopt), "15:00");
    EXPECT_EQ(provider.remainingTimeText(std::nullopt), "45:00");
    EXPECT_EQ(provider.durationTimeText(std::nullopt), "01:00:00");
    EXPECT_EQ(provider.livestreamOffsetText(std::nullopt), "-00:42");

    target->data->setDuration(notANumber); // a live stream has no duration
    // The position is still 0.25, so the zero comes from the duration. The provider sees the
    // change without being given the target again.
    EXPECT_EQ(provider.elapsedTimeText(std::nullopt), "00:00");
    EXPECT_EQ(provider.durationTimeText(std::nullopt), "00:00");

    // Held weakly: a target let go of is no target.
    target.reset();
    EXPECT_FALSE(provider.playbackControlable());
    // The offset was 42.9 a moment ago; the zero shows that no copy of it outlives the target.
    EXPECT_EQ(provider.livestreamOffsetText(std::nullopt), "-00:00");
}
