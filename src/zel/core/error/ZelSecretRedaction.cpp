/*
 * Writes data and free text with the values of secret keys replaced by a placeholder. Whether a
 * value is secret is judged by its key alone, in isSecretKey, which both entry points use.
 * describeInputData walks a JsonObject through the two render functions and writes it in brackets.
 * redactSecrets scans a text once from left to right for quoted keys followed by a colon and,
 * outside quoted text, for bare keys followed by an equals sign; the rest is copied as it stands.
 */
#include "zel/core/error/ZelSecretRedaction.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace zel {

namespace {

constexpr std::string_view redacted = "<redacted>";

std::string lowercased(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, and a plain char may be negative, hence the
    // unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Quotes and backslashes get a backslash in front, so a"b is written as "a\"b" and the end of the
// text remains recognisable.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string number(double value) {
    std::array<char, 64> buffer{};
    // to_chars ignores the locale and writes the shortest form that reads back as the same number.
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : "?";
}

// Declared ahead because objects and values render each other.
void render(const JsonValue& value, std::string& out);

void render(const JsonObject& object, std::string& out) {
    out += '[';
    bool first = true;
    for (const auto& [key, value] : object) {
        if (!first)
            out += ", ";
        first = false;
        out += quoted(key) + ": ";
        // The test comes before the value is rendered, so an object or array under a secret key is
        // replaced whole and its contents are never visited.
        if (isSecretKey(key))
            out += quoted(redacted);
        else
            render(value, out);
    }
    // An empty object becomes [:], which keeps it apart from an empty array, written [].
    if (object.empty())
        out += ':';
    out += ']';
}

void render(const JsonValue& value, std::string& out) {
    if (value.isNull())
        out += "null";
    else if (auto b = value.get<bool>())
        out += *b ? "true" : "false";
    else if (auto i = value.get<std::int64_t>())
        out += std::to_string(*i);
    else if (auto d = value.get<double>())
        out += number(*d);
    else if (auto s = value.get<std::string>())
        out += quoted(*s);
    else if (auto a = value.get<JsonArray>()) {
        out += '[';
        for (std::size_t n = 0; n < a->size(); ++n) {
            if (n > 0)
                out += ", ";
            render((*a)[n], out);
        }
        out += ']';
    } else if (auto o = value.get<JsonObject>())
        render(*o, out);
}

/// The end of a quoted text that opens at `at`, past its closing quote.
std::size_t skipQuoted(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        // Steps over the escaped character, so \" does not end the text. If the closing quote is
        // missing, the text counts as quoted to its end.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

/// The end of the value that starts at `at`: a quoted text, a bracketed group, or a bare word.
std::size_t skipValue(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return at;
    if (text[at] == '"')
        return skipQuoted(text, at);
    if (text[at] == '[' || text[at] == '{') {
        int depth = 0;
        for (std::size_t i = at; i < text.size(); ++i) {
            if (text[i] == '"') {
                // Brackets inside quoted text must not change the depth. skipQuoted returns the
                // position after the closing quote, and the loop adds one, hence the minus one.
                i = skipQuoted(text, i) - 1;
            } else if (text[i] == '[' || text[i] == '{') {
                // One counter serves both kinds of bracket, so the group ends when as many have
                // closed as were opened, whichever kind they are.
                ++depth;
            } else if ((text[i] == ']' || text[i] == '}') && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    std::size_t i = at;
    // A search started at i returns i exactly when the character there is one of the stop
    // characters. If the value is empty, the start position comes back unchanged.
    while (i < text.size() && text.find_first_of(",]}) \t\r\n", i) != i)
        ++i;
    return i;
}

bool isQueryKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

} // namespace

// Letter case does not matter. "authorization" must be the whole key, while the other words may
// stand anywhere in it, so "licenseTokenUrl" counts as secret.
bool isSecretKey(std::string_view key) {
    const auto lower = lowercased(key);
    return lower == "authorization" || lower.find("token") != std::string::npos ||
           lower.find("secret") != std::string::npos || lower.find("password") != std::string::npos;
}

std::string describeInputData(const JsonObject& data) {
    std::string out;
    render(data, out);
    return out;
}

std::string redactSecrets(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // A quoted key followed by a colon.
            const std::size_t end = skipQuoted(text, i);
            // Strips both quotes: for "token" at position 0, end is 7 and the key has 7 - 0 - 2 =
            // 5 characters. A lone quote at the end of the text gives end = i + 1, and the test
            // keeps the unsigned length from wrapping below zero.
            const auto key = text.substr(i + 1, end > i + 1 ? end - i - 2 : 0);
            std::size_t colon = end;
            while (colon < text.size() && text[colon] == ' ')
                ++colon;
            if (colon < text.size() && text[colon] == ':' && isSecretKey(key)) {
                std::size_t value = colon + 1;
                while (value < text.size() && text[value] == ' ')
                    ++value;
                // The key, colon and spaces are copied as they stood, then the value is skipped:
                // "token": 12, "n": 1 becomes "token": "<redacted>", "n": 1. The placeholder is
                // quoted whatever kind of value it replaces.
                out.append(text.substr(i, value - i));
                out += quoted(redacted);
                i = skipValue(text, value);
                continue;
            }
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (isQueryKeyChar(c) && (i == 0 || !isQueryKeyChar(text[i - 1]))) {
            // A bare key followed by an equals sign, as in a query.
            std::size_t end = i;
            while (end < text.size() && isQueryKeyChar(text[end]))
                ++end;
            // The placeholder is not quoted here, so a query keeps its shape:
            // a=1&access_token=xyz&b=2 becomes a=1&access_token=<redacted>&b=2.
            if (end < text.size() && text[end] == '=' && isSecretKey(text.substr(i, end - i))) {
                out.append(text.substr(i, end + 1 - i));
                out += redacted;
                std::size_t value = end + 1;
                while (value < text.size() &&
                       text.find_first_of("&#\"', \t\r\n]})", value) != value)
                    ++value;
                // Continues at the stop character itself, so the separator is copied and the next
                // parameter is examined in turn.
                i = value;
                continue;
            }
            // A word that is no secret key is copied whole, so the scan does not start again in
            // its middle.
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace zel
