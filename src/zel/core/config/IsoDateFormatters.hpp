#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

/// One fixed date pattern read in UTC, whatever the process locale (calendar, 12-hour clock).
struct IsoDateFormatter {
    std::string pattern; // LDML letters, e.g. "yyyy-MM-dd HH:mm:ss"

    std::optional<std::chrono::system_clock::time_point> date(std::string_view text) const;
};

/// The player's two date patterns, in the order they are tried: "yyyy-MM-dd'T'HH:mm:ssZZZZZ"
/// (zone as Z or an offset such as +02:00), then "yyyy-MM-dd HH:mm:ss" (taken as UTC). A new
/// list on every call.
std::vector<IsoDateFormatter> isoDateFormatters();

/// The date of the first of `isoDateFormatters()` that reads the whole text.
std::optional<std::chrono::system_clock::time_point> dateFromIsoFormatters(std::string_view text);

} // namespace zel
