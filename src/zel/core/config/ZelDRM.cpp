/*
 * Reads the DRM settings from JSON: the general fields from the root of the object and the
 * FairPlay addresses from "licenseType"."fairplay". It always returns an object, disabled unless
 * "enabled" is true.
 */
#include "zel/config/ZelDRM.hpp"

#include "zel/core/config/ZelDRMReader.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

namespace zel {

namespace {

// A missing key, a value that is not text and a text that does not parse as a URL all end as no
// URL.
std::optional<platform::Url> urlAt(const nlohmann::json* object, std::string_view key) {
    auto text = jsonread::stringAt(object, key);
    return text ? platform::Url::parse(*text) : std::nullopt;
}

} // namespace

std::shared_ptr<ZelDRM> ZelDRM::create(const std::optional<JsonObject>& dict) {
    return readJsonObject(dict, readDRM);
}

std::shared_ptr<ZelDRM> readDRM(const nlohmann::json* dict) {
    using namespace jsonread;
    auto drm = std::make_shared<ZelDRM>();
    drm->enabled = boolAt(dict, "enabled").value_or(false);
    drm->provider = stringAt(dict, "provider").value_or("");
    drm->tokenUrl = urlAt(dict, "tokenUrl");
    // A missing "licenseType" or "fairplay" passes null along the chain, which leaves both
    // addresses below unset.
    const auto* fairplay = objectAt(objectAt(dict, "licenseType"), "fairplay");
    drm->licenseAcquisitionUrl = urlAt(fairplay, "licenseAcquisitionUrl");
    drm->certificate = urlAt(fairplay, "certificate");
    return drm;
}

} // namespace zel
