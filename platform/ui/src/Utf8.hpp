#pragma once

#include <cstddef>
#include <string_view>

namespace zel::platform::ui {

/// The code point at byte `at` of `text`, moving `at` past it. A malformed or cut-off sequence
/// reads as U+FFFD and moves one byte, so every byte offset decodes to the same code points
/// as the whole text does.
inline char32_t decodeUtf8At(std::string_view text, std::size_t& at) {
    auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
        ++at;
        return c;
    }
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || at + std::size_t(extra) >= text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<unsigned char>(text[at + std::size_t(k)]);
        if ((n >> 6) != 2) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    at += std::size_t(extra) + 1;
    return cp;
}

} // namespace zel::platform::ui
