#pragma once

#include "zel/platform/Url.hpp"

#include <cstdint>
#include <vector>

namespace zel {

class ZelPlayerConfig;
class ZelStreamQuality;

/// Gives every provided stream URL the video's bitrate window ("b") and DVR window ("dw"), from
/// the configuration's quality and DVR settings as adapted to the viewer's rights.
class ZelPlayerStreamUrlComposer {
public:
    /// Keeps the URL's own query as written, and appends "b" (only when the quality settings
    /// give a window) and then "dw". Items already named so are kept: the new ones come last.
    /// A relative URL is left as it is.
    static void composeStreamUrl(platform::Url& url, const ZelPlayerConfig& config);
    static void composeStreamUrl(platform::Url& url, const ZelStreamQuality* quality,
                                 std::uint64_t dvrSize);

    /// Appends "b" = "<lower>-<upper>": the bitrate at the start index (0 beyond the ladder)
    /// and the bitrate of the last enabled entry (the largest 64-bit value when none is
    /// enabled). Nothing without a ladder or when quality selection is off.
    static void addBitrate(std::vector<platform::QueryItem>& queryItems,
                           const ZelStreamQuality& quality);
};

} // namespace zel
