/*
 * Reads a date by trying fixed patterns in turn, the one with a zone first.
 */
#include "zel/core/config/IsoDateFormatters.hpp"

#include "zel/platform/DateFormat.hpp"

namespace zel {

std::optional<std::chrono::system_clock::time_point>
IsoDateFormatter::date(std::string_view text) const {
    return platform::parseDate(text, pattern);
}

std::vector<IsoDateFormatter> isoDateFormatters() {
    return {IsoDateFormatter{"yyyy-MM-dd'T'HH:mm:ssZZZZZ"},
            IsoDateFormatter{"yyyy-MM-dd HH:mm:ss"}};
}

std::optional<std::chrono::system_clock::time_point> dateFromIsoFormatters(std::string_view text) {
    for (const auto& formatter : isoDateFormatters()) {
        // The first match ends the search; text that fits neither pattern, such as a date without
        // a time, gives no value rather than an error.
        if (auto date = formatter.date(text)) {
            return date;
        }
    }
    return std::nullopt;
}

} // namespace zel
