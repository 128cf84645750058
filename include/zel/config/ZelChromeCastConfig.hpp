#pragma once

#include "zel/JsonValue.hpp"
#include "zel/config/ZelFeature.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel {

/// The settings of casting to a receiver. Shared by reference.
class ZelChromeCastConfig : public ZelFeature {
public:
    /// The defaults: enabled, media URL forced, no paths.
    ZelChromeCastConfig() = default;
    ZelChromeCastConfig(const ZelChromeCastConfig&) = delete;
    ZelChromeCastConfig& operator=(const ZelChromeCastConfig&) = delete;

    /// Read from a "casting"."chromecast" object ("enabled", "forceMediaUrl",
    /// "credentialsUrl"); none gives the defaults. `videoConfigPath` is never read from it.
    static std::shared_ptr<ZelChromeCastConfig> create(const std::optional<JsonObject>& dict);

    bool isEnabled = true;
    bool forceMediaUrl = true;                  // sent to the receiver with the load request
    std::optional<std::string> credentialsPath; // where the heartbeat gets the cast token
    std::optional<std::string> videoConfigPath; // the configuration document's own URL

    ZelFeatureType type() const override { return ZelFeatureType::casting; }
    /// `isEnabled` follows the grant, whatever the document said; nothing else changes.
    void adaptTo(bool accessGranted) override;
};

} // namespace zel
