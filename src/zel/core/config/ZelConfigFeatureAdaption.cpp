/*
 * Applies the access table to the feature settings of a configuration, handing each item the
 * decision for its type, and installs the denial hook.
 */
#include "zel/config/ZelConfigFeatureAdaption.hpp"

#include "zel/config/ZelPlayerConfig.hpp"

namespace zel {

void ZelConfigFeatureAdaption::adaptConfig(
    ZelFeatureConfig& features, const std::vector<std::shared_ptr<ZelFeature>>& featureItems,
    ZelFeatureConfig::AccessDeniedHandler onAccessDenied) {
    features.onAccessDenied = std::move(onAccessDenied);
    for (const auto& item : featureItems) {
        if (!item) {
            continue;
        }
        auto entry = features.access(item->type());
        // A type without an entry counts as granted, as it does in
        // ZelFeatureConfig::requestAccess.
        item->adaptTo(entry ? entry->accessGranted : true);
    }
}

void ZelConfigFeatureAdaption::adaptConfig(ZelPlayerConfig& config,
                                           ZelFeatureConfig::AccessDeniedHandler onAccessDenied) {
    // The table is a copy and must be stored back to keep the hook; the feature items are shared
    // pointers and change in place.
    auto features = config.features();
    adaptConfig(features, config.featureItems(), std::move(onAccessDenied));
    config.setFeatures(std::move(features));
}

} // namespace zel
