#pragma once

#include "zel/config/ZelAnalyticsConfig.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace zel {

/// One element of the document's "analytics" array: `type` from its "handler" when that is a
/// text (else empty), `customData` the element without its "handler" member, whatever its type.
ZelAnalyticsConfig readAnalyticsConfig(const nlohmann::json& dict);

/// The document's "analytics" value: one entry per element when it is an array of objects with
/// at least one element; none otherwise (an empty array too).
std::optional<std::vector<ZelAnalyticsConfig>> readAnalyticsConfigs(const nlohmann::json* value);

} // namespace zel
