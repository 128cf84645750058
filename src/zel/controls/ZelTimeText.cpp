/*
 * Turns playback times into clock text: wholeSeconds makes a double into an integer that
 * getTimeStringFromSeconds splits into fields.
 */
#include "ZelTimeText.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zel {

std::string getTimeStringFromSeconds(std::int64_t seconds) {
    // 3725 seconds give 62 % 60 = 2 minutes, 5 seconds and 1 hour: "01:02:05".
    std::int64_t minutes = (seconds / 60) % 60;
    std::int64_t secs = seconds % 60;
    char text[64];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600,
                      minutes, secs);
    return text;
}

std::int64_t wholeSeconds(double seconds) {
    // Tested first, as NaN would pass both range checks below and reach a cast that is undefined
    // for it.
    if (std::isnan(seconds))
        return 0;
    // 2^63 is exactly representable; anything from there on does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (seconds >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself still fits.
    if (seconds < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(seconds));
}

} // namespace zel
