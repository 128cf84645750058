#pragma once

#include <atomic>

namespace zel {

/// Players and media sessions alive in the process, counted as they are made and destroyed, so
/// that a soak can show that released players leave nothing behind. Internal: not for hosts.
struct LiveCounts {
    static inline std::atomic<long> players{0};
    static inline std::atomic<long> sessions{0};
};

} // namespace zel
