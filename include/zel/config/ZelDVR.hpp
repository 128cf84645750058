#pragma once

#include "zel/config/ZelFeature.hpp"

#include <cstdint>
#include <optional>

namespace zel {

/// Seeking back in a live stream. The stream URL always carries `size` as its DVR window, so a
/// denied DVR reaches the stream service only as a window of 0. Shared by reference.
class ZelDVR : public ZelFeature {
public:
    explicit ZelDVR(std::optional<bool> enabled = std::nullopt,
                    std::optional<std::uint64_t> size = std::nullopt)
        : enabled(enabled.value_or(true)), size(size.value_or(600)) {}
    ZelDVR(const ZelDVR&) = delete;
    ZelDVR& operator=(const ZelDVR&) = delete;

    bool enabled;
    std::uint64_t size;

    ZelFeatureType type() const override { return ZelFeatureType::dvr; }
    /// `enabled` follows the grant (also switching on a DVR the document switched off); a
    /// denial also sets `size` to 0, and a later grant leaves it so.
    void adaptTo(bool accessGranted) override;
};

} // namespace zel
