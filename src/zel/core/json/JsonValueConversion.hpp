#pragma once

#include "zel/JsonValue.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace zel {

/// Levels kept by `toJsonValue`; anything nested deeper becomes null.
constexpr int maxJsonValueDepth = 256;

/// Integers above the signed 64-bit range become fractions: JsonValue keeps one integer kind.
JsonValue toJsonValue(const nlohmann::json& json);
nlohmann::json toJson(const JsonValue& value);
nlohmann::json toJson(const JsonObject& object);

/// What `read` makes of `dict` as JSON, or of no object at all when there is none.
template <class Read> auto readJsonObject(const std::optional<JsonObject>& dict, Read read) {
    if (!dict)
        return read(nullptr);
    const auto json = toJson(*dict);
    return read(&json);
}

} // namespace zel
