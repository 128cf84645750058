#pragma once

#include "zel/JsonValue.hpp"

#include <optional>
#include <string>

namespace zel {

/// One entry of the configuration's "analytics" list: the key of the handler type, and the
/// entry's other members for that handler.
struct ZelAnalyticsConfig {
    std::string type;                     // the entry's "handler"; empty when it is no text
    std::optional<JsonObject> customData; // the entry without its "handler" member

    friend bool operator==(const ZelAnalyticsConfig&, const ZelAnalyticsConfig&) = default;
};

} // namespace zel
