#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zel::platform {

using TimePoint = std::chrono::system_clock::time_point;

// Fixed-format dates in UTC, independent of the locale. Patterns use the LDML (Unicode date
// pattern) letters: y, M, d, H, m, s (one letter for an unpadded number, two for two digits),
// S... (as many fraction digits as letters), Z/ZZ/ZZZ ("+0000"), ZZZZZ and X... ("Z" or
// "+01:00"), 'quoted literals' ('' is an apostrophe) and any other character as itself.
// Parsing accepts "Z", "+hh", "+hhmm" and "+hh:mm" for every zone field.

/// None when the text does not match the whole pattern, names an impossible date or time, or the
/// pattern uses a letter outside the list above.
std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern);

/// Throws std::invalid_argument for a pattern letter outside the list above. Fractions are
/// truncated, not rounded.
std::string formatDate(TimePoint time, std::string_view pattern);

/// For whom `formatDate` writes: the locale names the language of month names (MMMM, written
/// only, never read): "de" and every "de_..." or "de-..." locale German, every other locale
/// English. With `localTime` the date is written in the process's time zone (TZ) rather than
/// in UTC, and the zone letters write that zone's offset.
struct DateFormatOptions {
    std::string_view locale = "en_US_POSIX";
    bool localTime = false;
};

/// As above, with the full month name (MMMM) besides the letters listed.
std::string formatDate(TimePoint time, std::string_view pattern, const DateFormatOptions& options);

/// "yyyy-MM-dd'T'HH:mm:ssZZZZZ" in UTC, e.g. "2026-05-01T16:30:00Z".
std::string iso8601String(TimePoint time);

/// "yyyy-MM-ddTHH:mm:ss", optional fractional seconds, then "Z", "+hh:mm" or "+hhmm".
std::optional<TimePoint> parseIso8601(std::string_view text);

} // namespace zel::platform
