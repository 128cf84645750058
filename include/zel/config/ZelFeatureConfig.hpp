#pragma once

#include "zel/config/ZelFeature.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel {

/// Which features are offered for sale (premium) and which the viewer has been granted. A
/// value: copied on every read of the configuration, written back whole.
struct ZelFeatureConfig {
    struct FeatureAccess {
        ZelFeatureType type;
        bool accessGranted;
        bool isPremium;

        friend bool operator==(const FeatureAccess&, const FeatureAccess&) = default;
    };
    using AccessDeniedHandler = std::function<void(ZelFeatureType)>;

    /// One entry per feature type; lookups use the first entry of a type.
    std::vector<FeatureAccess> featureAccessMap;
    AccessDeniedHandler onAccessDenied;

    /// Everything granted except `lessAdvertisement`; nothing premium.
    ZelFeatureConfig() : ZelFeatureConfig(std::nullopt) {}
    /// As above, with the features named in `premiumFeatures` marked premium; names that are no
    /// feature's raw value are ignored.
    explicit ZelFeatureConfig(const std::optional<std::vector<std::string>>& premiumFeatures);

    void grantAccess(ZelFeatureType type);
    void denyAccess(ZelFeatureType type);

    /// Whether the viewer may use the feature now. A feature the map does not know is never
    /// withheld; a denied one calls `onAccessDenied` (when set) synchronously, every time.
    bool requestAccess(ZelFeatureType type) const;

    /// The first entry of a type, or none.
    std::optional<FeatureAccess> access(ZelFeatureType type) const;

private:
    void setAccess(ZelFeatureType type, bool granted);
};

} // namespace zel
