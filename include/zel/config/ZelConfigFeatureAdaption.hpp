#pragma once

#include "zel/config/ZelFeatureConfig.hpp"

#include <memory>
#include <vector>

namespace zel {

class ZelPlayerConfig;

/// Adapts a configuration's feature settings to the viewer's grants before the configuration
/// is used.
class ZelConfigFeatureAdaption {
public:
    /// Installs `onAccessDenied` in `features` (an empty one clears the earlier hook), then
    /// adapts each item, in order, to the grant of the first entry of its type; a type without
    /// an entry counts as granted. `ZelPlayerConfig` passes its `features` and its
    /// `featureItems()` (DVR, advertisement, quality, cast).
    static void adaptConfig(ZelFeatureConfig& features,
                            const std::vector<std::shared_ptr<ZelFeature>>& featureItems,
                            ZelFeatureConfig::AccessDeniedHandler onAccessDenied);

    /// The same on the configuration's own feature access and feature items, in place.
    static void adaptConfig(ZelPlayerConfig& config,
                            ZelFeatureConfig::AccessDeniedHandler onAccessDenied);
};

} // namespace zel
