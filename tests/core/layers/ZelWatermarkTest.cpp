/*
 * Checks how a JSON dictionary turns into a watermark setting, and that bad input falls back to
 * defaults instead of failing. A table of dictionaries goes through readWatermark; an absent
 * dictionary and a prebuilt object go straight to ZelWatermark::create. At the end, positions are
 * converted to their raw values and back.
 */
#include "zel/config/ZelWatermark.hpp"
#include "zel/core/config/LayerSettingsReaders.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using Position = zel::ZelWatermark::Position;

TEST(ZelWatermarkTest, ReaderMatchesPositionsExactly) {
    struct Case {
        const char* dict;
        bool enabled;
        std::optional<std::string> path;
        Position position;
    };
    // Position codes must match exactly: "tr", "bl" and " BL" yield topRight just as a missing key
    // does. Values of the wrong type are dropped one by one, so the text "true" leaves the
    // watermark disabled, while the number 1 enables it.
    const std::vector<Case> cases = {
        {R"({})", false, std::nullopt, Position::topRight},
        {R"({"enabled": true, "url": "https://img.example/w.png", "position": "BL"})", true,
         "https://img.example/w.png", Position::bottomLeft},
        {R"({"position": "TL"})", false, std::nullopt, Position::topLeft},
        {R"({"position": "BR"})", false, std::nullopt, Position::bottomRight},
        {R"({"position": "tr"})", false, std::nullopt, Position::topRight},
        {R"({"position": "bl"})", false, std::nullopt, Position::topRight},
        {R"({"position": " BL"})", false, std::nullopt, Position::topRight},
        {R"({"enabled": "true", "url": 5, "position": 2})", false, std::nullopt,
         Position::topRight},
        {R"({"enabled": 1, "url": ""})", true, "", Position::topRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto dict = nlohmann::json::parse(c.dict);
        auto watermark = zel::readWatermark(&dict);
        EXPECT_EQ(watermark->isEnabled, c.enabled);
        EXPECT_EQ(watermark->path, c.path);
        EXPECT_EQ(watermark->position, c.position);
    }

    auto none = zel::ZelWatermark::create(std::nullopt);
    EXPECT_FALSE(none->isEnabled);
    EXPECT_FALSE(none->path);
    EXPECT_EQ(none->position, Position::topRight);
    EXPECT_EQ(zel::ZelWatermark::create(zel::JsonObject{{"position", "BR"}})->position,
              Position::bottomRight);

    // The round trip keeps the two conversions in step: a position added to one but not the other
    // would come back changed.
    for (auto position :
         {Position::topRight, Position::topLeft, Position::bottomRight, Position::bottomLeft}) {
        EXPECT_EQ(zel::zelWatermarkPositionFromRawValue(zel::rawValue(position)), position);
    }
}
