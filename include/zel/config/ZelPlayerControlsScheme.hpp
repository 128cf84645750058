#pragma once

#include <cstdint>

namespace zel {

/// Which seek buttons, progress slider and time labels the control layer shows, and how far a
/// seek button jumps. Shared by reference: a host changes the scheme a configuration holds.
class ZelPlayerControlsScheme {
public:
    ZelPlayerControlsScheme() = default;
    ZelPlayerControlsScheme(const ZelPlayerControlsScheme&) = delete;
    ZelPlayerControlsScheme& operator=(const ZelPlayerControlsScheme&) = delete;

    bool seekBehindButtonEnabled = true;
    bool seekForwardButtonEnabled = true;
    std::int64_t seekButtonSeconds = 20; // as read: no range check
    bool isProgressSliderEnabled = true;
    bool timeLabelsEnabled = true;
};

} // namespace zel
