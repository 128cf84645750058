/*
 * Turns reply header lines, fed one at a time in arrival order, into name and value pairs. Each
 * status line empties the list, so the pairs come from the latest block. Once the running byte
 * total passes the limit, every later call returns false and leaves the list alone.
 */
#include "zel/platform/net/HttpHeaderCollector.hpp"

namespace zel::platform {

namespace {

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool HttpHeaderCollector::addLine(std::string_view line) {
    if (tooLarge_)
        return false;
    // Counted over every block, informational ones included: all of it was read into memory.
    bytes_ += line.size();
    if (bytes_ > maxHeaderBytes) {
        tooLarge_ = true;
        return false;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        headers_.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // A folded line extends the last value: "A: b" then "  c" gives "b c". With no header
        // before it, the line is dropped.
        if (!headers_.empty()) {
            auto& value = headers_.back().second;
            value += ' ';
            value += trim(line);
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        headers_.emplace_back(std::string(trim(line.substr(0, colon))),
                              std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

} // namespace zel::platform
