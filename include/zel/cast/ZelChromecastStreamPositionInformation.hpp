#pragma once

#include "zel/platform/cast/MediaInformation.hpp"

#include <optional>

namespace zel {

/// The receiver's stream position, as its custom message reports it.
class ZelChromecastStreamPositionInformation {
public:
    struct SeekableRange {
        double start = 0;
        double end = 0;
        friend bool operator==(const SeekableRange&, const SeekableRange&) = default;
    };

    platform::cast::MediaStreamType streamType = platform::cast::MediaStreamType::unknown;
    /// Seconds.
    double currentStreamPosition = 0;
    /// Seconds; -1 without a duration.
    double streamDuration = -1;
    /// Seconds; live streams only.
    std::optional<SeekableRange> seekableRange;
    bool isBreak = true;
};

} // namespace zel
