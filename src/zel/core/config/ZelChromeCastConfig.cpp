/*
 * Reads the Chromecast settings from JSON, keeping the type's default for a missing flag, and lets
 * the feature access decision switch casting on or off.
 */
#include "zel/config/ZelChromeCastConfig.hpp"

#include "zel/core/config/SettingsReaders.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

namespace zel {

std::shared_ptr<ZelChromeCastConfig>
ZelChromeCastConfig::create(const std::optional<JsonObject>& dict) {
    return readJsonObject(dict, readChromeCastConfig);
}

// Access alone decides here: the value read from "enabled" is overwritten in both directions.
void ZelChromeCastConfig::adaptTo(bool accessGranted) {
    isEnabled = accessGranted;
}

std::shared_ptr<ZelChromeCastConfig> readChromeCastConfig(const nlohmann::json* dict) {
    using namespace jsonread;
    auto cast = std::make_shared<ZelChromeCastConfig>();
    cast->isEnabled = boolAt(dict, "enabled").value_or(cast->isEnabled);
    cast->forceMediaUrl = boolAt(dict, "forceMediaUrl").value_or(cast->forceMediaUrl);
    // The JSON key says Url while the field says Path; the text is stored unparsed and stays unset
    // when missing.
    cast->credentialsPath = stringAt(dict, "credentialsUrl");
    return cast;
}

} // namespace zel
