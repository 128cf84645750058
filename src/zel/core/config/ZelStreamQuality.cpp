/*
 * Reads the quality section and later narrows its bitrate list by access. readStreamQuality marks
 * every listed bitrate as enabled; adaptTo switches off those above the maximum when access was
 * not granted.
 */
#include "zel/config/ZelStreamQuality.hpp"

#include "zel/core/config/SettingsReaders.hpp"
#include "zel/core/json/JsonRead.hpp"

namespace zel {

// Granted access leaves the list as it is and does not re-enable entries that an earlier call
// switched off.
void ZelStreamQuality::adaptTo(bool accessGranted) {
    if (accessGranted) {
        return;
    }
    if (!availableBitrates || availableBitrates->empty()) {
        availableBitrates.reset();
        return;
    }
    for (auto& entry : *availableBitrates) {
        // The maximum itself is allowed: with maxBitrate 2000, an entry of 2000 stays enabled and
        // one of 2001 does not.
        entry.enabled = entry.bitrate <= maxBitrate;
    }
}

std::shared_ptr<ZelStreamQuality> readStreamQuality(const nlohmann::json* dict) {
    using namespace jsonread;
    auto quality = std::make_shared<ZelStreamQuality>();
    quality->enabled = boolAt(dict, "enabled").value_or(quality->enabled);
    quality->maxBitrate = unsignedIntegerAt(dict, "maxBitrate").value_or(quality->maxBitrate);
    if (const Json* labels = objectArrayAt(dict, "labels")) {
        // The list exists as soon as "labels" is read as an array, even if no element is usable;
        // adaptTo turns such an empty list back into an absent one.
        auto& bitrates = quality->availableBitrates.emplace();
        for (const auto& element : *labels) {
            auto name = stringAt(&element, "label");
            auto bitrate = unsignedIntegerAt(&element, "bitrate");
            if (name && bitrate) {
                bitrates.push_back({*name, *bitrate, true});
            }
        }
    }
    return quality;
}

} // namespace zel
