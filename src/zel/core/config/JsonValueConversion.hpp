#pragma once

#include "zel/config/JsonValue.hpp"

#include <nlohmann/json.hpp>

namespace zel {

/// Integers above the signed 64-bit range become fractions: JsonValue keeps one integer kind.
JsonValue toJsonValue(const nlohmann::json& json);
nlohmann::json toJson(const JsonValue& value);
nlohmann::json toJson(const JsonObject& object);

} // namespace zel
