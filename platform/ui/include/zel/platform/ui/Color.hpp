#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel::platform::ui {

/// An sRGB colour with components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
    static Color white(double w, double a = 1) { return Color{w, w, w, a}; }
    static Color clear() { return Color{0, 0, 0, 0}; }
    static Color black() { return Color{0, 0, 0, 1}; }
    static Color whiteColor() { return Color{1, 1, 1, 1}; }
    static Color lightGray() { return white(2.0 / 3.0); }
    static Color gray() { return white(0.5); }
    static Color darkGray() { return white(1.0 / 3.0); }
    /// The default tint of the interface.
    static Color systemBlue() { return Color{0, 122.0 / 255.0, 1, 1}; }

    /// "#RGB", "#RRGGBB" or "#RRGGBBAA", with or without the '#'; nullopt when malformed.
    static std::optional<Color> fromHex(std::string_view hex);
    /// A colour registered under `name`, or one of the standard names ("black", "white",
    /// "clear", "lightGray", "gray", "darkGray", "systemBlue").
    static std::optional<Color> named(const std::string& name);
    static void registerNamed(const std::string& name, const Color& color);

    Color withAlpha(double a) const { return Color{red, green, blue, a}; }
    Color withAlphaComponent(double a) const { return withAlpha(a); }
    static Color lerp(const Color& from, const Color& to, double t);
    /// "#RRGGBBAA".
    std::string hexString() const;

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace zel::platform::ui
