#pragma once

#include "zel/JsonValue.hpp"

#include <optional>
#include <string>

namespace zel {

/// Which stream-URL provider a configuration asks, and what it hands that provider. A value.
struct ZelStreamUrlProviderInput {
    /// The key under which the provider type is registered with the builder.
    std::string providerClass = "Base";
    /// Handed unchanged to the provider; without it the stream URL cannot be asked for.
    std::optional<JsonObject> data;

    friend bool operator==(const ZelStreamUrlProviderInput&,
                           const ZelStreamUrlProviderInput&) = default;
};

} // namespace zel
