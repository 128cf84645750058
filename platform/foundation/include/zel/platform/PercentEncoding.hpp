#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel::platform {

/// Which bytes may stay as they are when a text goes into one part of a URL. Every set is
/// ASCII only, so every byte of a multi-byte UTF-8 character is always escaped.
enum class CharacterSet {
    /// Unreserved, sub-delimiters and ":@/?": a whole query, '&' and '=' left alone.
    urlQueryAllowed,
    /// Letters, digits and "-._~/?": one name or value inside a query, so that '&', '=' and
    /// '+' in it cannot be read as separators.
    urlQueryValueAllowed,
    /// Unreserved, sub-delimiters and ":@/".
    urlPathAllowed,
    /// Unreserved, sub-delimiters and ":[]".
    urlHostAllowed,
    /// Unreserved, sub-delimiters and ":@/?".
    urlFragmentAllowed,
    /// ASCII letters and digits.
    alphanumerics,
};

bool isInCharacterSet(char c, CharacterSet set);

/// Escapes every byte of `text` outside `allowed` as '%' and two upper-case hex digits.
std::string percentEncode(std::string_view text, CharacterSet allowed);

/// Whether the byte at `index` of `text` is one no URL may hold as written: white space and
/// other controls, non-ASCII bytes, `"<>\^`{|}`, a '%' that starts no escape, a second '#'
/// (`seenFragment` carries the first '#' along a scan from the start).
bool isRefusedInUrl(std::string_view text, std::size_t index, bool& seenFragment);

/// `text` with every byte `isRefusedInUrl` names percent-encoded; escapes already written
/// stay as they are.
std::string escapedForUrl(std::string_view text);

/// The value of one hexadecimal digit in either case, or -1 for any other character.
int hexDigitValue(char c);

/// Replaces every "%XX" escape by its byte; none when a '%' is not followed by two hex digits.
/// '+' stays '+'.
std::optional<std::string> percentDecode(std::string_view text);

} // namespace zel::platform
