/*
 * Parses the colours of a skin from hexadecimal text. The reader goes through a table of JSON keys
 * and fields and sends each text through colorFromHexString, which trims it, converts it to upper
 * case, checks its length and splits the number into red, green and blue. A colour that cannot be
 * read stays unset.
 */
#include "zel/config/ZelPlayerColors.hpp"

#include "zel/core/config/ZelPlayerColorsReader.hpp"
#include "zel/core/json/JsonRead.hpp"

#include <cstdint>
#include <string>

namespace zel {

namespace {

bool isBlankOrLineBreak(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Lower case letters give -1, so the text must be converted to upper case first.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Characters, not bytes: a non-ASCII letter is one character of the six.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: the two bytes C3 A9
        // are one character.
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

} // namespace

std::optional<platform::ui::Color> colorFromHexString(std::string_view hexString) {
    while (!hexString.empty() && isBlankOrLineBreak(hexString.front())) {
        hexString.remove_prefix(1);
    }
    while (!hexString.empty() && isBlankOrLineBreak(hexString.back())) {
        hexString.remove_suffix(1);
    }
    std::string text(hexString);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    // This is a view into text, which therefore must stay alive and unchanged while the digits are
    // read.
    std::string_view digits = text;
    if (digits.starts_with('#')) {
        digits.remove_prefix(1);
    }
    // The length is checked after "#" is removed but before "0X" is, so the prefix counts towards
    // the six: "0xFF00" passes, leaves FF00 and gives pure green.
    if (characterCount(digits) != 6) {
        return std::nullopt;
    }
    if (digits.starts_with("0X")) {
        digits.remove_prefix(2);
    }
    std::uint32_t rgb = 0;
    for (char c : digits) {
        int digit = hexDigitValue(c);
        // Reading stops at the first other character and keeps what came before: "12GGGG" gives
        // 0x12, a dark blue.
        if (digit < 0) {
            break;
        }
        // At most six digits get here, so the value fits in 24 bits and cannot overflow.
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    // For "FF8000" the shifts 16, 8 and 0 give 255, 128 and 0, which become 1.0, about 0.5 and
    // 0.0. Alpha is fixed at 1.
    auto component = [rgb](int shift) {
        return static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
    };
    return platform::ui::Color::rgba(component(16), component(8), component(0), 1.0);
}

ZelPlayerColors readPlayerColors(const nlohmann::json* dict) {
    ZelPlayerColors colors;
    if (dict == nullptr || !dict->is_object()) {
        return colors;
    }
    // Pointers to members let one loop fill all the fields; a new colour needs only a row here.
    const std::pair<const char*, std::optional<platform::ui::Color> ZelPlayerColors::*> keys[] = {
        {"label", &ZelPlayerColors::label},
        {"icon-button-primary", &ZelPlayerColors::iconButtonPrimary},
        {"toggle-button-primary", &ZelPlayerColors::toggleButtonPrimary},
        {"toggle-button-active", &ZelPlayerColors::toggleButtonActive},
        {"slider", &ZelPlayerColors::slider},
        {"slider-background", &ZelPlayerColors::sliderBackground},
        {"slider-seekbar-buffer", &ZelPlayerColors::sliderSeekbarBuffer},
    };
    for (const auto& [key, field] : keys) {
        // A missing key is treated as a text of zero characters, which fails the length check and
        // leaves the colour unset.
        colors.*field = colorFromHexString(jsonread::stringAt(dict, key).value_or(""));
    }
    return colors;
}

} // namespace zel
