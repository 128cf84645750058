/*
 * Reads the watermark section over the defaults of ZelWatermark and converts positions to and from
 * two-letter codes through one table. ZelWatermark::create passes the same reader to
 * readJsonObject, so the rules for the fields are written once.
 */
#include "zel/config/ZelWatermark.hpp"

#include "zel/core/config/LayerSettingsReaders.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

#include <array>
#include <utility>

namespace zel {

namespace {

constexpr std::array<std::pair<ZelWatermark::Position, std::string_view>, 4> positionNames{{
    {ZelWatermark::Position::topRight, "TR"},
    {ZelWatermark::Position::topLeft, "TL"},
    {ZelWatermark::Position::bottomRight, "BR"},
    {ZelWatermark::Position::bottomLeft, "BL"},
}};

} // namespace

std::string_view rawValue(ZelWatermark::Position position) {
    for (const auto& [value, name] : positionNames) {
        if (value == position) {
            return name;
        }
    }
    return "";
}

std::optional<ZelWatermark::Position> zelWatermarkPositionFromRawValue(std::string_view text) {
    for (const auto& [value, name] : positionNames) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

std::shared_ptr<ZelWatermark> ZelWatermark::create(const std::optional<JsonObject>& dict) {
    return readJsonObject(dict, readWatermark);
}

std::shared_ptr<ZelWatermark> readWatermark(const nlohmann::json* dict) {
    using namespace jsonread;
    auto watermark = std::make_shared<ZelWatermark>();
    watermark->isEnabled = boolAt(dict, "enabled").value_or(watermark->isEnabled);
    // Unlike the other fields, path has no fallback: without a "url" it is absent. The address is
    // stored as read and is not checked at this point.
    watermark->path = stringAt(dict, "url");
    if (auto text = stringAt(dict, "position")) {
        // An unknown code is no error: "TL" gives topLeft, while "tl" matches no row and keeps the
        // default position.
        watermark->position = zelWatermarkPositionFromRawValue(*text).value_or(watermark->position);
    }
    return watermark;
}

} // namespace zel
