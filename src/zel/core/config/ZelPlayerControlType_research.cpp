/*
 * Converts control types to texts and back by scanning one shared table, so both directions agree.
 * A type without a row gives an empty text.
 */
#include "zel/config/ZelPlayerControlType_research.hpp"

#include <array>
#include <utility>

namespace zel {

namespace {

// Fewer rows than the stated size would leave a value-initialised pair with an empty name, which
// an empty text would then match.
constexpr std::array<std::pair<ZelPlayerControlType_research, std::string_view>, 5> names{{
    {ZelPlayerControlType_research::playButton, "Play Button"},
    {ZelPlayerControlType_research::pauseButton, "Pause Button"},
    {ZelPlayerControlType_research::playPauseToggle, "Play Pause Toggle"},
    {ZelPlayerControlType_research::fullscreenButton, "Fullscreen Button"},
    {ZelPlayerControlType_research::slider, "Slider"},
}};

} // namespace

std::string_view rawValue(ZelPlayerControlType_research type) {
    for (const auto& [value, name] : names) {
        if (value == type) {
            return name;
        }
    }
    return "";
}

std::optional<ZelPlayerControlType_research>
zelPlayerControlTypeResearchFromRawValue(std::string_view text) {
    // The match is exact: "Slider" is found, "slider" is not.
    for (const auto& [value, name] : names) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace zel
