#pragma once

#include "zel/config/JsonValue.hpp"

#include <nlohmann/json.hpp>

namespace zel {

/// Levels kept by `toJsonValue`; anything nested deeper becomes null.
constexpr int maxJsonValueDepth = 256;

/// Integers above the signed 64-bit range become fractions: JsonValue keeps one integer kind.
JsonValue toJsonValue(const nlohmann::json& json);
nlohmann::json toJson(const JsonValue& value);
nlohmann::json toJson(const JsonObject& object);

} // namespace zel
