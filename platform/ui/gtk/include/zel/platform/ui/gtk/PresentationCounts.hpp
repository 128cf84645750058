#pragma once

#include <cstdint>

namespace zel::platform::ui::gtk {

/// Counts of what a window host or a player widget has put on screen, for tests and benchmarks.
struct PresentationCounts {
    /// Times the picture was composed anew.
    std::uint64_t redraws = 0;
    /// Distinct video pictures shown.
    std::uint64_t presentedFrames = 0;
    /// Video pictures the shown video views' sources delivered while shown (the first one
    /// each showed included): presented over decoded is the share of frames a viewer saw.
    std::uint64_t decodedFrames = 0;

    PresentationCounts& operator+=(const PresentationCounts& other) {
        redraws += other.redraws;
        presentedFrames += other.presentedFrames;
        decodedFrames += other.decodedFrames;
        return *this;
    }
};

} // namespace zel::platform::ui::gtk
