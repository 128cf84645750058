/*
 * Keeps a table with one access entry per feature type and answers whether a feature may be used.
 * The constructor marks features as premium by name, grantAccess and denyAccess change the
 * decision, and requestAccess reads it and calls the denial hook when access is refused.
 */
#include "zel/config/ZelFeatureConfig.hpp"

#include <algorithm>

namespace zel {

// These texts are matched against the premium feature names, and lessAdvertisement is spelled
// "advertisement" there.
std::string_view rawValue(ZelFeatureType type) {
    switch (type) {
    case ZelFeatureType::hd:
        return "hd";
    case ZelFeatureType::lessAdvertisement:
        return "advertisement";
    case ZelFeatureType::dvr:
        return "dvr";
    case ZelFeatureType::casting:
        return "casting";
    }
    return "";
}

// Searching through rawValue keeps both directions in agreement, but a new type must be added to
// this list as well as to the switch.
std::optional<ZelFeatureType> zelFeatureTypeFromRawValue(std::string_view text) {
    for (auto type : {ZelFeatureType::hd, ZelFeatureType::lessAdvertisement, ZelFeatureType::dvr,
                      ZelFeatureType::casting}) {
        if (rawValue(type) == text) {
            return type;
        }
    }
    return std::nullopt;
}

ZelFeatureConfig::ZelFeatureConfig(const std::optional<std::vector<std::string>>& premiumFeatures)
    : featureAccessMap{{ZelFeatureType::hd, true, false},
                       {ZelFeatureType::lessAdvertisement, false, false},
                       {ZelFeatureType::dvr, true, false},
                       {ZelFeatureType::casting, true, false}} {
    if (!premiumFeatures) {
        return;
    }
    // A listed name sets only isPremium; accessGranted stays as initialised until it is granted or
    // denied. Unknown names are skipped, and a repeated name has no further effect.
    for (const auto& name : *premiumFeatures) {
        auto type = zelFeatureTypeFromRawValue(name);
        if (!type) {
            continue;
        }
        auto entry = std::find_if(featureAccessMap.begin(), featureAccessMap.end(),
                                  [&](const FeatureAccess& e) { return e.type == *type; });
        if (entry != featureAccessMap.end()) {
            entry->isPremium = true;
        }
    }
}

void ZelFeatureConfig::grantAccess(ZelFeatureType type) {
    setAccess(type, true);
}

void ZelFeatureConfig::denyAccess(ZelFeatureType type) {
    setAccess(type, false);
}

// Changes an existing entry only; a type missing from the table is ignored and not added.
void ZelFeatureConfig::setAccess(ZelFeatureType type, bool granted) {
    auto entry = std::find_if(featureAccessMap.begin(), featureAccessMap.end(),
                              [&](const FeatureAccess& e) { return e.type == type; });
    if (entry != featureAccessMap.end()) {
        entry->accessGranted = granted;
    }
}

// Returns a copy, so changing the result does not change the table.
std::optional<ZelFeatureConfig::FeatureAccess> ZelFeatureConfig::access(ZelFeatureType type) const {
    auto entry = std::find_if(featureAccessMap.begin(), featureAccessMap.end(),
                              [&](const FeatureAccess& e) { return e.type == type; });
    if (entry == featureAccessMap.end()) {
        return std::nullopt;
    }
    return *entry;
}

bool ZelFeatureConfig::requestAccess(ZelFeatureType type) const {
    auto entry = access(type);
    // A type without an entry counts as allowed, so only an explicit denial reaches the hook.
    if (!entry || entry->accessGranted) {
        return true;
    }
    if (onAccessDenied) {
        // A copy: the hook may replace the configuration's features while it runs.
        auto hook = onAccessDenied;
        hook(type);
    }
    // The answer was settled before the hook ran: even if the hook grants access, this call
    // returns false and the next request sees the change.
    return false;
}

} // namespace zel
