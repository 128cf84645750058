#pragma once

#include <string>

namespace zel {

/// An alternative audio track of a stream. No equality: code that looks a track up compares
/// the values it needs.
struct ZelMediaAudioTrack {
    /// How a channel finds the track again when it is selected.
    std::string identifier;
    std::string language;
    bool isSelected = false;
    std::string displayName;
};

} // namespace zel
