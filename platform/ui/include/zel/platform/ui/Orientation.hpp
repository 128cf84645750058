#pragma once

#include <optional>
#include <vector>

namespace zel::platform::ui {

/// The raw values are the platform's; code compares and stores them as numbers.
enum class InterfaceOrientation {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3,
    landscapeLeft = 4
};

/// Device landscapeLeft (3) and interface landscapeRight (3) name the same physical position.
enum class DeviceOrientation {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6
};

/// Masks of interface orientations: bit `1 << raw value`.
enum InterfaceOrientationMask : unsigned {
    maskPortrait = 2,
    maskPortraitUpsideDown = 4,
    maskLandscapeRight = 8,
    maskLandscapeLeft = 16,
    maskLandscape = 24,
    maskAllButUpsideDown = 26,
    maskAll = 30
};

enum class StatusBarStyle { defaultStyle = 0, lightContent = 1, darkContent = 3 };

enum class UserInterfaceIdiom { unspecified = -1, phone = 0, pad = 1 };

inline bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::landscapeLeft || o == InterfaceOrientation::landscapeRight;
}
inline bool isLandscape(DeviceOrientation o) {
    return o == DeviceOrientation::landscapeLeft || o == DeviceOrientation::landscapeRight;
}
/// Whether `mask` holds `o` by its bit (so `unknown` is in no mask).
inline bool maskIncludes(unsigned mask, InterfaceOrientation o) {
    return (mask & (1u << unsigned(o))) != 0 && o != InterfaceOrientation::unknown;
}
/// The interface orientation that shows upright at a device position; none for face up,
/// face down and unknown, which turn nothing.
inline std::optional<InterfaceOrientation> interfaceOrientationFor(DeviceOrientation o) {
    int raw = int(o);
    if (raw < 1 || raw > 4)
        return std::nullopt;
    return InterfaceOrientation(raw);
}

} // namespace zel::platform::ui
