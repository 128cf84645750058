#pragma once

#include <optional>

namespace zel {

/// The kinds of stacked view. The raw value is the z-order: a view of a higher value always
/// lies above every view of a lower value.
enum class ZelLayerType : int {
    playerLayerView = 0,
    watermark = 1,
    externalPlayback = 2,
    loading = 3,
    customLayerBelowControls = 4,
    defaultControlLayer = 5,
    customLayerAboveControls = 6,
    preview = 7,
    ad = 8,
    chromeCastDialog = 9,
    error = 10,
    dismiss = 11,
    endscreen = 12,
    feature = 13,
    topMost = 14
};

inline int rawValue(ZelLayerType type) {
    return static_cast<int>(type);
}

/// Exactly 0 to 14; none for any other number.
inline std::optional<ZelLayerType> zelLayerTypeFromRawValue(int raw) {
    if (raw < 0 || raw > 14)
        return std::nullopt;
    return static_cast<ZelLayerType>(raw);
}

} // namespace zel
