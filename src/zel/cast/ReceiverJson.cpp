/*
 * Reads receiver messages under fixed limits and answers input beyond them with an empty object or
 * no value. Size is checked first, then nesting by a plain byte scan, and the parser runs only on
 * what passes both.
 */
#include "zel/cast/ReceiverJson.hpp"

#include "zel/core/json/JsonRead.hpp"

#include <cmath>

namespace zel {

namespace {

/// The deepest nesting of arrays and objects, counted outside strings; stops counting once
/// past `limit`.
int nestingDepth(const std::vector<std::uint8_t>& data, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const auto byte : data) {
        // Brackets inside strings do not count: [{"a":"]"}] reaches depth 2. A backslash shields
        // the next byte, so an escaped quote does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
            continue;
        }
        if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

nlohmann::json readReceiverMessage(const std::vector<std::uint8_t>& data) {
    auto empty = nlohmann::json::object();
    if (data.size() > maxReceiverMessageBytes ||
        nestingDepth(data, maxReceiverMessageDepth) > maxReceiverMessageDepth)
        return empty;
    try {
        // With exceptions off, bad JSON gives a discarded value, which is no object and so becomes
        // the empty one.
        auto message = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
        return message.is_object() ? message : empty;
    } catch (...) {
        return empty;
    }
}

std::optional<double> receiverSecondsAt(const nlohmann::json* object, const char* key) {
    const auto seconds = jsonread::numberAt(object, key);
    // NaN needs the finite test, since comparing it with the limit is false and would let it pass.
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > maxReceiverSeconds)
        return std::nullopt;
    return seconds;
}

} // namespace zel
