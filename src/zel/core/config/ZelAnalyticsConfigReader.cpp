/*
 * Converts the "analytics" array into one configuration per element. The array reader decides
 * whether there is anything to read, and the element reader splits each object into its handler
 * name and the remaining members.
 */
#include "zel/core/config/ZelAnalyticsConfigReader.hpp"

#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

namespace zel {

ZelAnalyticsConfig readAnalyticsConfig(const nlohmann::json& dict) {
    ZelAnalyticsConfig config;
    config.type = jsonread::stringAt(&dict, "handler").value_or("");
    if (dict.is_object()) {
        JsonObject customData;
        for (const auto& [key, value] : dict.items()) {
            // The handler already lives in type, so it is left out; the other members are passed
            // on with their nested values intact.
            if (key != "handler") {
                customData.emplace(key, toJsonValue(value));
            }
        }
        config.customData = std::move(customData);
    }
    return config;
}

std::optional<std::vector<ZelAnalyticsConfig>> readAnalyticsConfigs(const nlohmann::json* value) {
    const nlohmann::json* array = value ? jsonread::asObjectArray(*value) : nullptr;
    // Having no analytics is expressed as no value, so a returned vector has at least one entry.
    if (array == nullptr || array->empty()) {
        return std::nullopt;
    }
    std::vector<ZelAnalyticsConfig> configs;
    for (const auto& element : *array) {
        configs.push_back(readAnalyticsConfig(element));
    }
    return configs;
}

} // namespace zel
