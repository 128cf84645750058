/*
 * Converts between the JSON library's values and the project's own JsonValue, in both directions.
 * Each direction walks the tree recursively and builds a new one, so the result shares nothing
 * with its source. Only the way in counts its depth and cuts off at a limit.
 */
#include "zel/core/json/JsonValueConversion.hpp"

#include <type_traits>

namespace zel {

namespace {

JsonValue convert(const nlohmann::json& json, int depth);

} // namespace

JsonValue toJsonValue(const nlohmann::json& json) {
    return convert(json, 0);
}

namespace {

// The outermost value has depth 0 and each array or object adds one. A value at depth 256 is still
// converted; one at 257 becomes null, though its key or array position stays.
JsonValue convert(const nlohmann::json& json, int depth) {
    // Values nested deeper than any document needs are cut off, so a hostile document cannot
    // exhaust the stack of this conversion or of the value's destruction.
    if (depth > maxJsonValueDepth)
        return nullptr;
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return json.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        auto n = json.get<std::uint64_t>();
        // INT64_MAX itself stays an integer; 2^63 becomes the double 9223372036854775808.0. Larger
        // values may be rounded, as a double holds 53 significant bits.
        if (n > static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<double>(n);
        }
        return static_cast<std::int64_t>(n);
    }
    case nlohmann::json::value_t::number_float:
        return json.get<double>();
    case nlohmann::json::value_t::string:
        return json.get<std::string>();
    case nlohmann::json::value_t::array: {
        JsonArray array;
        array.reserve(json.size());
        for (const auto& element : json) {
            array.push_back(convert(element, depth + 1));
        }
        return array;
    }
    case nlohmann::json::value_t::object: {
        JsonObject object;
        for (const auto& [key, element] : json.items()) {
            object.emplace(key, convert(element, depth + 1));
        }
        return object;
    }
    default:
        return nullptr;
    }
}

} // namespace

nlohmann::json toJson(const JsonObject& object) {
    // Starting from an explicit object keeps an empty one as {}; a default-made library value
    // would be null.
    auto json = nlohmann::json::object();
    for (const auto& [key, element] : object) {
        json[key] = toJson(element);
    }
    return json;
}

nlohmann::json toJson(const JsonValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, JsonArray>) {
                auto json = nlohmann::json::array();
                for (const auto& element : v) {
                    json.push_back(toJson(element));
                }
                return json;
            } else if constexpr (std::is_same_v<T, JsonObject>) {
                // This picks the JsonObject overload, which calls back here for each member.
                return toJson(v);
            } else {
                return nlohmann::json(v);
            }
        },
        value.storage());
}

} // namespace zel
