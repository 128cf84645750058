/*
 * Checks the two steps that turn a playback time into clock text: wholeSeconds drops the fraction
 * of a double, and getTimeStringFromSeconds formats the integer result. The first table feeds the
 * formatter directly, and the second runs both functions in sequence. Both tables reach the int64
 * limits, so neither step may overflow.
 */
#include "zel/controls/ZelTimeText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zel;

TEST(ZelTimeTextTest, MinutesAndSecondsBelowAnHourThenHoursUnwrapped) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // The hours field appears for a positive hour count alone: -3600 reads "00:00", and the
    // smallest int64 shows just its remainders, -30 minutes and -8 seconds. Padding is to two
    // characters, which "-5" already fills.
    const Case cases[] = {
        {0, "00:00"},
        {59, "00:59"},
        {61, "01:01"},
        {600, "10:00"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {3661, "01:01:01"},
        {86399, "23:59:59"},
        {90000, "25:00:00"},
        {360000, "100:00:00"},
        // Negative input keeps its sign in the fields; callers clamp before.
        {-5, "00:-5"},
        {-61, "-1:-1"},
        {-3600, "00:00"},
        {std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"},
        {std::numeric_limits<std::int64_t>::min(), "-30:-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getTimeStringFromSeconds(c.seconds), c.text) << c.seconds;
}

TEST(ZelTimeTextTest, PlaybackTimesBecomeWholeSecondsWhateverTheirValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        std::int64_t whole;
        const char* text;
    };
    // As a double, 9223372036854775807.0 rounds up to 2^63, one past the largest int64, so the
    // clamp must already apply at that value.
    const Case cases[] = {
        {0.0, 0, "00:00"},
        {59.9, 59, "00:59"},
        {3599.99, 3599, "59:59"},
        {3600.0, 3600, "01:00:00"},
        {-0.5, 0, "00:00"},
        {-5.7, -5, "00:-5"},
        {nan, 0, "00:00"},
        {-nan, 0, "00:00"},
        {1e30, std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"},
        {inf, std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"},
        {-inf, std::numeric_limits<std::int64_t>::min(), "-30:-8"},
        {9223372036854775807.0, std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeSeconds(c.seconds), c.whole) << c.seconds;
        EXPECT_EQ(getTimeStringFromSeconds(wholeSeconds(c.seconds)), c.text) << c.seconds;
    }
}
