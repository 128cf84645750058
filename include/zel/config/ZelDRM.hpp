#pragma once

#include "zel/JsonValue.hpp"
#include "zel/platform/Url.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel {

/// The DRM settings of a video, read from the document's "drmData" block and completed by the
/// host. Shared by reference between the configuration and the DRM provider.
class ZelDRM {
public:
    /// Every field absent, `customData` empty.
    ZelDRM() = default;
    ZelDRM(const ZelDRM&) = delete;
    ZelDRM& operator=(const ZelDRM&) = delete;

    /// Read from a "drmData" object; none gives `enabled` false and `provider` empty. Never
    /// fails: a mistyped value, or a text that forms no URL, counts as missing.
    static std::shared_ptr<ZelDRM> create(const std::optional<JsonObject>& dict);

    /// A provider is made only when this is present and true.
    std::optional<bool> enabled;
    /// The name of the registered provider type; a name nobody registered gets the built-in one.
    std::optional<std::string> provider;
    std::optional<platform::Url> tokenUrl;
    /// The content-key request; the token is appended to it.
    std::optional<platform::Url> licenseAcquisitionUrl;
    /// Where the application certificate is fetched.
    std::optional<platform::Url> certificate;
    /// Set by the host, never read from the document.
    JsonObject customData;
};

} // namespace zel
