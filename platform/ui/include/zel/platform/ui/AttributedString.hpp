/*
 * Holds text together with styling laid over it as a list of runs, plus optional settings for the
 * paragraph. The add methods append to that list and return the string itself, so calls can be
 * chained, and their order matters where ranges overlap.
 */
#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/Font.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zel::platform::ui {

enum class TextAlignment { left, center, right, justified, natural };
enum class LineBreakMode {
    byWordWrapping,
    byCharWrapping,
    byClipping,
    byTruncatingHead,
    byTruncatingTail,
    byTruncatingMiddle
};

struct ParagraphStyle {
    double lineSpacing = 0;
    std::optional<TextAlignment> alignment;
    std::optional<LineBreakMode> lineBreakMode;
};

/// Text with a font and colour per range. Ranges count code points; later runs win.
struct AttributedString {
    struct Run {
        std::size_t location = 0;
        std::size_t length = 0;
        std::optional<Font> font;
        std::optional<Color> color;
    };
    std::string text;
    std::vector<Run> runs;
    std::optional<ParagraphStyle> paragraph;

    AttributedString() = default;
    explicit AttributedString(std::string t) : text(std::move(t)) {}
    AttributedString& addFont(const Font& font, std::size_t location, std::size_t length) {
        // The colour stays unset, so this run speaks only for the font. A font at location 0,
        // length 5 and a colour at location 3, length 5 stay two separate runs.
        runs.push_back({location, length, font, std::nullopt});
        return *this;
    }
    AttributedString& addColor(const Color& color, std::size_t location, std::size_t length) {
        runs.push_back({location, length, std::nullopt, color});
        return *this;
    }
};

} // namespace zel::platform::ui
