#pragma once

#include "zel/config/ZelPlayerControlType_research.hpp"
#include "zel/platform/ui/Color.hpp"

#include <optional>
#include <string>

namespace zel {

/// The style of one control of the configured control overlay. Carried for the overlay; every
/// field starts absent. Shared by reference.
class ZelPlayerLayoutConfig {
public:
    using Color = platform::ui::Color;

    ZelPlayerLayoutConfig() = default;
    ZelPlayerLayoutConfig(const ZelPlayerLayoutConfig&) = delete;
    ZelPlayerLayoutConfig& operator=(const ZelPlayerLayoutConfig&) = delete;

    std::optional<ZelPlayerControlType_research> type;
    std::optional<Color> primaryColor;
    std::optional<Color> secondaryColor;
    std::optional<Color> tertiaryColor;
    std::optional<Color> backgroundColor;
    std::optional<std::string> selectedImage; // image names
    std::optional<std::string> normalImage;
    std::optional<std::string> selectedLabelText;
    std::optional<std::string> normalLabelText;
};

} // namespace zel
