#pragma once

#include <cstdint>
#include <optional>

namespace zel {

/// The role a control plays for the control binding. Every control handed to the binding is
/// registered under one kind, fixed by the bind operation it goes through; every later update
/// finds the controls by kind. The raw value is the case's position.
enum class ZelPlayerControlType : int {
    PLAY_BUTTON = 0,
    PAUSE_BUTTON = 1,
    PLAY_PAUSE_TOGGLE_BUTTON = 2,
    DURATION_LABEL = 3,
    ELAPSED_TIME_LABEL = 4,
    REMAINING_TIME_LABEL = 5,
    LIVESTREAM_OFFSET_LABEL = 6,
    FULLSCREEN_TOGGLE_BUTTON = 7,
    DISMISS_BUTTON = 8,
    LIVE_BUTTON = 9,
    PROGRESS_SLIDER = 10,
    PROGRESS_VIEW = 11,
    SEEK_BACK_BUTTON = 12,
    SEEK_FORWARD_BUTTON = 13,
    LOADING_VIEW = 14,
    MUTE_BUTTON = 15,
    VOLUME_SLIDER = 16,
    CHROME_CAST_BUTTON = 17,
    THUMBNAIL_IMAGE_VIEW = 18,
    TITLE_LABEL = 19,
    SUBTITLE_LABEL = 20,
    OUTPUT_LABEL = 21,
    METADATA_VIEW = 22
};

inline int rawValue(ZelPlayerControlType type) {
    return static_cast<int>(type);
}

/// Exactly 0 to 22; none for any other number.
inline std::optional<ZelPlayerControlType> zelPlayerControlTypeFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 22)
        return std::nullopt;
    return static_cast<ZelPlayerControlType>(raw);
}

/// The case's name as written above ("PLAY_BUTTON"), for logs and test names.
const char* toString(ZelPlayerControlType type);

} // namespace zel
