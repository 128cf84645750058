#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zel::platform::av {

/// One `NAME=value` of an HLS tag's attribute list, as views into the text it was read from.
struct HlsAttribute {
    std::string_view name;
    /// Without its quotes when quoted.
    std::string_view value;
    bool quoted = false;
    /// Where `value` starts in the attribute list's text.
    std::size_t valueOffset = 0;
};

/// Spaces and tabs, which a playlist line may carry around its values and URIs.
constexpr bool isHlsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// `text` without the spaces and tabs around it.
constexpr std::string_view trimmedHlsBlanks(std::string_view text) {
    while (!text.empty() && isHlsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isHlsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// Reads the attribute list that follows a tag's ':' the way the demuxer reads it: a quoted
/// value holds commas, white space after a comma is skipped, an attribute without '=' is
/// passed over. A quoted value without its closing quote ends the list, unread: where it
/// would end cannot be told.
std::vector<HlsAttribute> parseHlsAttributeList(std::string_view text);

} // namespace zel::platform::av
