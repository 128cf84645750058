#pragma once

#include <cstdint>
#include <optional>

namespace zel {

/// The predefined theme numbers, for hosts. A configuration's theme is a plain number: any
/// number under which a control layer is registered with the builder may be used.
enum class ZelPlayerConfigTheme : std::int64_t {
    default_ = 0, // `default` is a keyword
    brelin = 1,
    vantor1 = 2,
};

inline std::int64_t rawValue(ZelPlayerConfigTheme theme) {
    return static_cast<std::int64_t>(theme);
}

/// None for any number but 0, 1 and 2.
inline std::optional<ZelPlayerConfigTheme> zelPlayerConfigThemeFromRawValue(std::int64_t value) {
    if (value < 0 || value > 2) {
        return std::nullopt;
    }
    return static_cast<ZelPlayerConfigTheme>(value);
}

} // namespace zel
