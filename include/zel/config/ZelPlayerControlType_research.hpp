#pragma once

#include <optional>
#include <string_view>

namespace zel {

/// The controls the configured control overlay can place. Apart from the control kinds of the
/// control binding.
enum class ZelPlayerControlType_research {
    playButton,       // "Play Button"
    pauseButton,      // "Pause Button"
    playPauseToggle,  // "Play Pause Toggle"
    fullscreenButton, // "Fullscreen Button"
    slider,           // "Slider"
};

std::string_view rawValue(ZelPlayerControlType_research type);
/// Exact match of a raw value, case and blanks included; none for any other text.
std::optional<ZelPlayerControlType_research>
zelPlayerControlTypeResearchFromRawValue(std::string_view text);

} // namespace zel
