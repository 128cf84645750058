/*
 * Checks the conversion of hex texts to colours and the reader that applies it to each colour key
 * of a JSON object. A text that fails the conversion, or a value that is not text, leaves only its
 * own colour unset.
 */
#include "zel/config/ZelPlayerColors.hpp"
#include "zel/core/config/ZelPlayerColorsReader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using zel::ZelPlayerColors;
using zel::platform::ui::Color;

namespace {

// Divides by 255.0 to stay in floating point; integer division would turn every channel below 255
// into 0.
Color rgb(int r, int g, int b) {
    return Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

} // namespace

TEST(ZelPlayerColorsTest, HexStringRule) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    const Color orange = rgb(0xFF, 0x88, 0x00);
    // Surrounding whitespace and one leading # are removed, then exactly six characters must
    // remain, counted as characters and not bytes. The digits are read as one number up to the
    // first that is not hex, so "12ZZZZ" becomes 0x000012, which is blue 0x12, and "GG0000"
    // becomes black.
    const std::vector<Case> cases = {
        {"#ff8800", orange},
        {"FF8800", orange},
        {"#FF8800", orange},
        {"  #FF8800\n", orange},
        {"\t#Ff8800 \r\n", orange},
        {"#ffffff", rgb(255, 255, 255)},
        {"#000000", rgb(0, 0, 0)},
        {"##FF8800", std::nullopt},
        {"#FFF", std::nullopt},
        {"#FF88001", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"GG0000", rgb(0, 0, 0)},
        {"#12ZZZZ", rgb(0, 0, 0x12)},
        {"0x00FF", rgb(0, 0, 0xFF)},
        {"#FF 800", rgb(0, 0, 0xFF)},
        {"#\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", rgb(0, 0, 0)}, // six non-ASCII
        {"#\xC3\xA4"
         "FFF",
         std::nullopt}, // four characters though six bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zel::colorFromHexString(c.text), c.expected);
    }
}

TEST(ZelPlayerColorsTest, ReaderTakesEachColourFromItsOwnKey) {
    EXPECT_EQ(zel::readPlayerColors(nullptr), ZelPlayerColors{});
    auto empty = nlohmann::json::object();
    EXPECT_EQ(zel::readPlayerColors(&empty), ZelPlayerColors{});

    auto dict = nlohmann::json::parse(R"({
        "label": "#ffffff",
        "icon-button-primary": "#12ZZZZ",
        "toggle-button-primary": "  #FF0000\n",
        "toggle-button-active": "#00ff00",
        "slider": "#FFF",
        "slider-background": 16777215,
        "slider-seekbar-buffer": "",
        "unknown": "#123456"
    })");
    auto colors = zel::readPlayerColors(&dict);
    // The slider is a text of the wrong length, its background a number and the buffer empty, so
    // those three stay unset while the first four are read.
    EXPECT_EQ(colors, ZelPlayerColors(rgb(255, 255, 255), rgb(0, 0, 0x12), rgb(255, 0, 0),
                                      rgb(0, 255, 0), std::nullopt, std::nullopt, std::nullopt));

    // Seven different values, so two swapped keys or constructor arguments would show up as a
    // mismatch.
    auto allSet = nlohmann::json::parse(R"({
        "label": "#010101", "icon-button-primary": "#020202",
        "toggle-button-primary": "#030303", "toggle-button-active": "#040404",
        "slider": "#050505", "slider-background": "#060606", "slider-seekbar-buffer": "#070707"
    })");
    EXPECT_EQ(zel::readPlayerColors(&allSet),
              ZelPlayerColors(rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), rgb(4, 4, 4), rgb(5, 5, 5),
                              rgb(6, 6, 6), rgb(7, 7, 7)));

    auto nulls =
        nlohmann::json::parse(R"({"label": null, "slider": true, "slider-background": {}})");
    EXPECT_EQ(zel::readPlayerColors(&nulls), ZelPlayerColors{});
}
