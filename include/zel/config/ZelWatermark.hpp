#pragma once

#include "zel/JsonValue.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// A small picture kept in one corner of the video while it plays. Shared by reference between
/// the configuration and the watermark layer.
class ZelWatermark {
public:
    enum class Position { topRight, topLeft, bottomRight, bottomLeft };

    /// Not enabled, no picture, top right.
    ZelWatermark() = default;
    ZelWatermark(const ZelWatermark&) = delete;
    ZelWatermark& operator=(const ZelWatermark&) = delete;

    /// Read from a "watermark" object ("enabled", "url", "position"); none gives the defaults.
    /// A position other than exactly "TR", "TL", "BR" or "BL" is top right.
    static std::shared_ptr<ZelWatermark> create(const std::optional<JsonObject>& dict);

    /// Only decides whether the player makes the layer.
    bool isEnabled = false;
    std::optional<std::string> path; // URL text of the picture
    Position position = Position::topRight;
};

/// "TR", "TL", "BR", "BL".
std::string_view rawValue(ZelWatermark::Position position);
/// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<ZelWatermark::Position> zelWatermarkPositionFromRawValue(std::string_view text);

} // namespace zel
