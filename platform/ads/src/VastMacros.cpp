/*
 * Replaces the macros in a tracking URL with the values of the moment: error code, random number,
 * playhead, asset address and time. Macros are matched by exact, upper-case name.
 */
#include "VastMacros.hpp"

#include "zel/platform/RunLoop.hpp"
#include <algorithm>
#include <cctype>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace zel::platform::ads {

namespace {

// Negative times become zero. For example, 3661.5 seconds is 3661500 milliseconds and gives
// 01:01:01.500.
std::string clockText(double seconds) {
    const auto millis = static_cast<long long>(std::llround(std::max(0.0, seconds) * 1000.0));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", millis / 3600000,
                  millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
    return text;
}

// Brackets are encoded too, so an inserted address cannot be mistaken for a macro by a later
// replacement. A colon, 0x3A, becomes %3A.
std::string encode(const std::string& text) {
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void replaceAll(std::string& url, const std::string& macro, const std::string& value) {
    // The search goes on behind the inserted value, so a value containing the macro's name could
    // not loop forever.
    for (auto at = url.find(macro); at != std::string::npos;
         at = url.find(macro, at + value.size()))
        url.replace(at, macro.size(), value);
}

} // namespace

std::string fillVastMacros(std::string url, const VastMacroValues& values) {
    static std::mt19937 random{std::random_device{}()};
    char buster[16];
    // Padded to eight digits: 1234 becomes 00001234.
    std::snprintf(buster, sizeof buster, "%08u", static_cast<unsigned>(random() % 100000000u));
    replaceAll(url, "[ERRORCODE]", values.errorCode ? std::to_string(*values.errorCode) : "");
    replaceAll(url, "[CACHEBUSTING]", buster);
    replaceAll(url, "[REASON]", values.reason ? std::to_string(*values.reason) : "");
    const auto playhead = values.contentPlayhead ? encode(clockText(*values.contentPlayhead)) : "";
    replaceAll(url, "[CONTENTPLAYHEAD]", playhead);
    replaceAll(url, "[MEDIAPLAYHEAD]", playhead);
    replaceAll(url, "[ASSETURI]", encode(values.assetUri));
    std::string stamp;
    if (auto loop = RunLoop::main()) {
        const auto now = static_cast<std::time_t>(loop->now());
        // The stamp is in UTC, as its closing Z says.
        std::tm utc{};
        gmtime_r(&now, &utc);
        char text[40];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        stamp = encode(text);
    }
    replaceAll(url, "[TIMESTAMP]", stamp);
    return url;
}

} // namespace zel::platform::ads
