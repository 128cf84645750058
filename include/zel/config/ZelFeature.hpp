#pragma once

#include <optional>
#include <string_view>

namespace zel {

/// The playback features a host may withhold from a viewer.
enum class ZelFeatureType {
    hd,                // raw value "hd"
    lessAdvertisement, // raw value "advertisement"
    dvr,               // raw value "dvr"
    casting,           // raw value "casting": cast receivers and AirPlay
};

std::string_view rawValue(ZelFeatureType type);
/// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<ZelFeatureType> zelFeatureTypeFromRawValue(std::string_view text);

/// A settings object of the configuration that changes itself to whether the viewer has access
/// to its feature.
class ZelFeature {
public:
    virtual ~ZelFeature() = default;
    virtual ZelFeatureType type() const = 0;
    virtual void adaptTo(bool accessGranted) = 0;
};

} // namespace zel
