#pragma once

#include "zel/config/ZelFeature.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel {

/// The labelled bitrates of a stream, the bitrate window the stream URL asks for, and the
/// highest bitrate a viewer without high-definition access may get. Shared by reference.
class ZelStreamQuality : public ZelFeature {
public:
    struct Bitrate {
        std::string name;
        std::uint64_t bitrate = 0; // in the stream service's unit, written into the URL as is
        bool enabled = true;       // only enabled entries can close the window

        friend bool operator==(const Bitrate&, const Bitrate&) = default;
    };

    ZelStreamQuality() = default;
    ZelStreamQuality(const ZelStreamQuality&) = delete;
    ZelStreamQuality& operator=(const ZelStreamQuality&) = delete;

    bool enabled = false;
    std::uint64_t startIndex = 0; // no document key; the window opens at this entry's bitrate
    std::uint64_t maxBitrate = 0;
    std::optional<std::vector<Bitrate>> availableBitrates; // document order

    ZelFeatureType type() const override { return ZelFeatureType::hd; }
    /// Denied: each listed bitrate is enabled exactly when it is not above `maxBitrate` (the
    /// earlier flags do not count), and an empty list becomes none. Granted: no change.
    void adaptTo(bool accessGranted) override;
};

} // namespace zel
