/*
 * Classifies characters by their role in a URL, and encodes and decodes percent escapes.
 * percentEncode escapes whatever is outside a chosen set, including '%', so it suits raw text.
 * escapedForUrl suits text that is already meant as a URL: it leaves valid escapes alone and
 * escapes only what isRefusedInUrl rejects.
 */
#include "zel/platform/PercentEncoding.hpp"

namespace zel::platform {

namespace {

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isUnreserved(char c) {
    return isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

} // namespace

bool isInCharacterSet(char c, CharacterSet set) {
    switch (set) {
    case CharacterSet::urlQueryAllowed:
    case CharacterSet::urlFragmentAllowed:
        return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
    // Leaves out '&', '=' and '+', which urlQueryAllowed accepts, so that a value cannot be read
    // as a separator between query items.
    case CharacterSet::urlQueryValueAllowed:
        return isUnreserved(c) || c == '/' || c == '?';
    case CharacterSet::urlPathAllowed:
        return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/';
    case CharacterSet::urlHostAllowed:
        return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '[' || c == ']';
    case CharacterSet::alphanumerics:
        return isAsciiAlphanumeric(c);
    }
    return false;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers test for a negative result to detect a character that is not a hex digit.
    return -1;
}

// Judges one character in its context. The caller has to walk the text from the start with the
// same `seenFragment`, because the first '#' is accepted and sets it, while a later one is
// refused.
bool isRefusedInUrl(std::string_view text, std::size_t index, bool& seenFragment) {
    const auto c = static_cast<unsigned char>(text[index]);
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    case '%':
        // A '%' stands only in front of two hex digits: "%2F" is accepted, "%2" and "%zz" are
        // refused. The length test comes first and keeps the reads in range.
        return index + 2 >= text.size() || hexDigitValue(text[index + 1]) < 0 ||
               hexDigitValue(text[index + 2]) < 0;
    case '#':
        if (seenFragment)
            return true;
        seenFragment = true;
        return false;
    default:
        return false;
    }
}

std::string escapedForUrl(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    bool seenFragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // "a b%20c%" becomes "a%20b%20c%25": the space and the lone '%' are escaped, and the
        // existing escape is kept.
        if (isRefusedInUrl(text, i, seenFragment)) {
            result.push_back('%');
            result.push_back(digits[byte >> 4]);
            result.push_back(digits[byte & 0x0F]);
        } else {
            result.push_back(static_cast<char>(byte));
        }
    }
    return result;
}

std::string percentEncode(std::string_view text, CharacterSet allowed) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (isInCharacterSet(c, allowed)) {
            result.push_back(c);
        } else {
            // The unsigned cast keeps the table index in 0 to 15 for bytes above 0x7F, where char
            // may be negative.
            auto byte = static_cast<unsigned char>(c);
            result.push_back('%');
            result.push_back(digits[byte >> 4]);
            result.push_back(digits[byte & 0x0F]);
        }
    }
    return result;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        // One malformed escape fails the whole decode; no partial text is returned.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "%4A" gives 4 * 16 + 10 = 74, the letter 'J'. The decoded bytes are not checked to be
        // UTF-8.
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return result;
}

} // namespace zel::platform
