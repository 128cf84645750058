#pragma once

#include "zel/platform/ui/Color.hpp"

#include <optional>
#include <string_view>

namespace zel {

/// A colour from "#RRGGBB" text: blanks and line breaks around it ignored, any case, one
/// leading "#" optional. Any other length gives none. The six characters are read as one
/// hexadecimal number from the left, stopping at the first non-digit, so "12ZZZZ" is a blue of
/// 18/255 and "GG0000" is black. (`UIColor(hexString:)` of the design.)
std::optional<platform::ui::Color> colorFromHexString(std::string_view hexString);

/// The skin colours of the player's own controls; an absent colour is left to the binding.
struct ZelPlayerColors {
    using Color = platform::ui::Color;

    std::optional<Color> label;
    std::optional<Color> iconButtonPrimary;
    std::optional<Color> toggleButtonPrimary;
    std::optional<Color> toggleButtonActive;
    std::optional<Color> slider;
    std::optional<Color> sliderBackground;
    std::optional<Color> sliderSeekbarBuffer;

    ZelPlayerColors() = default;
    ZelPlayerColors(std::optional<Color> label, std::optional<Color> iconButtonPrimary,
                    std::optional<Color> toggleButtonPrimary,
                    std::optional<Color> toggleButtonActive, std::optional<Color> slider,
                    std::optional<Color> sliderBackground, std::optional<Color> sliderSeekbarBuffer)
        : label(label), iconButtonPrimary(iconButtonPrimary),
          toggleButtonPrimary(toggleButtonPrimary), toggleButtonActive(toggleButtonActive),
          slider(slider), sliderBackground(sliderBackground),
          sliderSeekbarBuffer(sliderSeekbarBuffer) {}

    friend bool operator==(const ZelPlayerColors&, const ZelPlayerColors&) = default;
};

} // namespace zel
