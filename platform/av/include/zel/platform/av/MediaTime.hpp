#pragma once

#include <cmath>
#include <limits>

namespace zel::platform::av {

/// Media times are seconds as double. NaN stands for an indefinite or invalid time (the
/// duration of a live stream, a missing value); +infinity for a time past any end.
inline constexpr double kIndefiniteTime = std::numeric_limits<double>::quiet_NaN();

inline bool isNumericTime(double seconds) {
    return std::isfinite(seconds);
}

/// A span of media time.
struct TimeRange {
    double start = 0.0;
    double duration = 0.0;

    double end() const { return start + duration; }
    bool contains(double seconds) const { return seconds >= start && seconds <= end(); }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

} // namespace zel::platform::av
