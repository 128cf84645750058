#pragma once

#include "zel/platform/ui/AttributedString.hpp"
#include "zel/platform/ui/Geometry.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform::ui {

/// Breaks and shapes the text of a label. It reads the UTF-8 bytes in place and never copies
/// the text: breaking lines is one pass that sums advances, and only the lines a label shows,
/// and of those only the part inside the visible window, are shaped into glyphs. So a title of
/// megabytes costs a linear scan, and glyphs no more than fit on screen.
class TextLayout {
public:
    static constexpr double unlimited = std::numeric_limits<double>::infinity();
    static constexpr std::size_t noSource = std::numeric_limits<std::size_t>::max();

    /// `text` must outlive the layout. `runs`: later runs win; ranges count code points.
    TextLayout(std::string_view text, const Font& font,
               const std::vector<AttributedString::Run>& runs, LineBreakMode mode);

    struct Span {
        std::size_t byteBegin = 0, byteEnd = 0;
        std::size_t sourceBegin = 0; // code point index of the first character
        double width = 0;
        double height = 0; // 0 when the line is empty
    };
    struct Breaking {
        /// 0 (or less) wraps nowhere.
        double width = 0;
        /// 0: as many lines as the text needs.
        int maxLines = 0;
        double scale = 1;
        /// The last line of text that does not fit is measured only up to this width.
        double lastLineWidthCap = unlimited;
        /// Stops at the first line wider than this (see `Broken::tooWide`).
        double stopAtWidth = unlimited;
    };
    struct Broken {
        std::vector<Span> spans;
        /// More text follows the last span than the lines could hold; the last span then runs
        /// to the end of its paragraph.
        bool truncated = false;
        /// Breaking stopped at a line wider than `stopAtWidth`.
        bool tooWide = false;
    };
    /// Where lines break: linear in the text, and nothing is shaped.
    Broken breakLines(const Breaking& request) const;

    struct Glyph {
        char32_t character;
        double advance;
        /// The code point index in the text; for an added ellipsis, the character before it,
        /// whose colour it takes.
        std::size_t source;
        /// Index into fonts(); an added ellipsis is in the base font.
        std::size_t font;
    };
    struct ShapedLine {
        std::string text; // what the line shows, ellipsis included
        double width = 0;
        double height = 0;
        /// Glyphs inside the window, starting `firstX` points into the line.
        std::vector<Glyph> glyphs;
        double firstX = 0;
        /// The highest ascender among the fonts of what the line keeps.
        double ascender = 0;
    };
    struct Showing {
        double width = 0; // the bounds width; 0 wraps and truncates nowhere
        int maxLines = 0;
        double scale = 1;
        bool truncate = true;
        TextAlignment alignment = TextAlignment::natural;
        /// The part of the bounds that can be seen; lines and glyphs outside it are not
        /// shaped (their `text` holds what is shaped). Null: everything.
        std::optional<Rect> window;
        Rect bounds;
        double lineSpacing = 0;
    };
    /// The lines as shown, shaped; `shaped` counts the glyphs made.
    std::vector<ShapedLine> show(const Showing& request, std::uint64_t& shaped) const;

    /// The x offset of a line of `lineWidth` in a box of `boxWidth`.
    static double alignedOffset(TextAlignment alignment, double boxWidth, double lineWidth);

    /// The fonts the text is set in, at scale 1; the first is the base font.
    const std::vector<Font>& fonts() const { return fonts_; }

private:
    struct Segment {
        std::size_t start; // first code point
        std::size_t font;  // index into fonts_
    };
    struct Scaled {
        std::vector<Font> fonts;
        // ASCII advances per font, so that the common case skips the font's own lookup.
        std::vector<std::array<double, 128>> ascii;
        std::vector<double> lineHeights;
        std::vector<double> ascenders;
        double ellipsis = 0;
        double defaultHeight = 0;
    };
    Scaled scaled(double scale) const;
    struct Cursor {
        std::size_t byte = 0;
        std::size_t source = 0;  // code point index
        std::size_t segment = 0; // index into segments_
        std::size_t segmentEnd = 0;
    };
    Cursor cursorAt(const Span& span) const;
    // Decodes the character at `at` and moves past it.
    char32_t read(Cursor& at, const Scaled& fonts, double& advance) const;
    // From `span`, the width and the characters a tail-truncated line keeps before its
    // ellipsis, the trailing spaces dropped.
    std::pair<double, std::size_t> tailCut(const Span& span, const Scaled& fonts,
                                           double limit) const;

    std::string_view text_;
    LineBreakMode mode_;
    std::vector<Font> fonts_;
    std::vector<Segment> segments_;
};

} // namespace zel::platform::ui
