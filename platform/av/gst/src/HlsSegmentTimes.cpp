/*
 * Walks a playlist once, line by line, with a running clock: an EXTINF sets a duration, and the
 * next URI line is filed at the current time and then moves the clock on.
 */
#include "HlsSegmentTimes.hpp"

#include <cstdlib>

namespace zel::platform::av {

std::map<std::string, double> hlsSegmentStartTimes(std::string_view playlist, const Url& base) {
    constexpr std::string_view kDuration = "#EXTINF:";
    std::map<std::string, double> starts;
    double start = 0.0;
    double duration = 0.0;
    bool listed = false;
    while (!playlist.empty()) {
        const std::size_t newline = playlist.find('\n');
        std::string_view line = playlist.substr(0, newline);
        playlist =
            newline == std::string_view::npos ? std::string_view() : playlist.substr(newline + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line.substr(0, kDuration.size()) == kDuration) {
            // strtod stops at the ',' before the title.
            const std::string text(line.substr(kDuration.size()));
            duration = std::strtod(text.c_str(), nullptr);
            listed = true;
        } else if (line.front() != '#' && listed) {
            if (auto url = Url::parse(std::string(line), base))
                starts.emplace(url->absoluteString(), start);
            // The clock moves even when the URL did not parse or was already listed, or later
            // segments would start too early. Durations 4, 6 and 5 give starts 0, 4 and 10; a
            // negative or unreadable one adds nothing.
            start += duration > 0 ? duration : 0.0;
            listed = false;
        }
    }
    return starts;
}

} // namespace zel::platform::av
