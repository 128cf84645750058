/*
 * Converts colours to and from hex text, blends them, and keeps a table of colours by name. The
 * table starts with a few built-in entries and is shared by the whole process, so named and
 * registerNamed both take namedMutex around each access.
 */
#include "zel/platform/ui/Color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace zel::platform::ui {

namespace {

std::mutex namedMutex;
// Built on first use, so code running during static initialisation can already look up or register
// names. Callers hold namedMutex.
std::map<std::string, Color>& namedColors() {
    static std::map<std::string, Color> colors{{"black", Color::black()},
                                               {"white", Color::whiteColor()},
                                               {"clear", Color::clear()},
                                               {"lightGray", Color::lightGray()},
                                               {"gray", Color::gray()},
                                               {"darkGray", Color::darkGray()},
                                               {"systemBlue", Color::systemBlue()}};
    return colors;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Accepts 3, 6 or 8 digits after an optional '#', with alpha last; other lengths or a non-hex
// character give no colour. The length check also keeps the loop within the eight slots of digits.
std::optional<Color> Color::fromHex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    int digits[8];
    if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); ++i)
        if ((digits[i] = hexDigit(hex[i])) < 0)
            return std::nullopt;
    // Multiplying by 17 doubles a digit, as F becomes FF (15 * 17 = 255), so "#F80" means the same
    // as "#FF8800".
    if (hex.size() == 3)
        return rgba(digits[0] * 17 / 255.0, digits[1] * 17 / 255.0, digits[2] * 17 / 255.0);
    auto byte = [&](int i) { return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0; };
    return rgba(byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.0);
}

std::optional<Color> Color::named(const std::string& name) {
    std::lock_guard lock(namedMutex);
    auto found = namedColors().find(name);
    if (found == namedColors().end())
        return std::nullopt;
    return found->second;
}

// Replaces an existing entry, built-in names included.
void Color::registerNamed(const std::string& name, const Color& color) {
    std::lock_guard lock(namedMutex);
    namedColors()[name] = color;
}

// t is not clamped, so values outside 0 to 1 extrapolate and can leave the channel range.
Color Color::lerp(const Color& from, const Color& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
            mix(from.alpha, to.alpha)};
}

std::string Color::hexString() const {
    // Clamping keeps each channel to two digits, which the ten-byte buffer relies on: '#', eight
    // digits and the terminator. 0.5 gives 127.5, rounded to 128, printed as 80.
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue),
                  byte(alpha));
    return buffer;
}

} // namespace zel::platform::ui
