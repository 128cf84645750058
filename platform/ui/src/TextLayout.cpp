/*
 * Splits text into lines and turns the visible ones into glyphs. The constructor flattens the font
 * runs into sorted segments, and a cursor walks bytes, code points and segments together so that
 * each character finds its font. breakLines() measures lines into spans. show() breaks at the
 * requested width and scale, cuts an overflowing line with tailCut(), centres the block vertically
 * and collects the glyphs inside the window. Both build their own table of scaled metrics, and the
 * layout does not change after construction.
 */
#include "TextLayout.hpp"

#include "Utf8.hpp"

#include <algorithm>
#include <map>

namespace zel::platform::ui {

namespace {

constexpr char32_t ellipsisCharacter = U'\u2026';
constexpr double tolerance = 1e-9;

} // namespace

TextLayout::TextLayout(std::string_view text, const Font& font,
                       const std::vector<AttributedString::Run>& runs, LineBreakMode mode)
    : text_(text), mode_(mode), fonts_{font} {
    // Which font starts where, with later runs laid over earlier ones.
    std::map<std::size_t, std::size_t> starts{{0, 0}};
    for (const auto& run : runs) {
        if (!run.font || run.length == 0)
            continue;
        auto known = std::find(fonts_.begin(), fonts_.end(), *run.font);
        std::size_t font = std::size_t(known - fonts_.begin());
        if (known == fonts_.end())
            fonts_.push_back(*run.font);
        std::size_t from = run.location;
        // A length that would overflow counts as running to the end of the text, and then no font
        // has to be restored after it.
        std::size_t to = run.length > noSource - from ? noSource : from + run.length;
        // The font in force at `to` must be read before the erase, as the run may cover the entry
        // that set it. With font 1 on [2, 5), laying font 2 over [4, 7) turns {0:0, 2:1, 5:0} into
        // {0:0, 2:1, 4:2, 7:0}.
        std::size_t after = std::prev(starts.upper_bound(to))->second;
        starts.erase(starts.lower_bound(from), starts.upper_bound(to));
        starts[from] = font;
        if (to != noSource)
            starts[to] = after;
    }
    // Neighbours with the same font merge. The map keeps its entry at 0, so there is at least one
    // segment and the first starts at 0; cursorAt() relies on that when it subtracts one.
    for (const auto& [start, font] : starts)
        if (segments_.empty() || segments_.back().font != font)
            segments_.push_back({start, font});
}

TextLayout::Scaled TextLayout::scaled(double scale) const {
    Scaled s;
    for (const auto& font : fonts_) {
        s.fonts.push_back(font.withSize(font.pointSize() * scale));
        s.lineHeights.push_back(s.fonts.back().lineHeight());
        s.ascenders.push_back(s.fonts.back().ascender());
        auto& table = s.ascii.emplace_back();
        for (char32_t c = 0; c < table.size(); ++c)
            table[c] = c == U'\n' ? 0 : s.fonts.back().advance(c);
    }
    s.ellipsis = s.fonts[0].advance(ellipsisCharacter);
    s.defaultHeight = s.lineHeights[0];
    return s;
}

TextLayout::Cursor TextLayout::cursorAt(const Span& span) const {
    auto after = std::upper_bound(segments_.begin(), segments_.end(), span.sourceBegin,
                                  [](std::size_t cp, const Segment& s) { return cp < s.start; });
    Cursor at{span.byteBegin, span.sourceBegin, std::size_t(after - segments_.begin()) - 1, 0};
    at.segmentEnd = at.segment + 1 < segments_.size() ? segments_[at.segment + 1].start : noSource;
    return at;
}

// `at.byte` must lie inside the text. Afterwards at.segment is still the segment of the character
// just read, because the step to the next segment waits for the next read. Callers look up the
// character's font that way.
char32_t TextLayout::read(Cursor& at, const Scaled& s, double& advance) const {
    while (at.source >= at.segmentEnd) {
        ++at.segment;
        at.segmentEnd =
            at.segment + 1 < segments_.size() ? segments_[at.segment + 1].start : noSource;
    }
    char32_t c = decodeUtf8At(text_, at.byte);
    ++at.source;
    std::size_t font = segments_[at.segment].font;
    if (c < 128)
        advance = s.ascii[font][c];
    else
        advance = s.fonts[font].advance(c);
    return c;
}

TextLayout::Broken TextLayout::breakLines(const Breaking& request) const {
    Broken out;
    Scaled s = scaled(request.scale);
    const bool wrap = request.maxLines != 1;
    const double limit = request.width > 0 ? request.width : unlimited;
    const std::size_t n = text_.size();
    auto tooWide = [&](double w) { return w > request.stopAtWidth + tolerance; };
    Cursor start = cursorAt(Span{});
    for (;;) {
        Cursor at = start, end, next;
        double w = 0, h = 0;
        // The last space on the line, where a word wrap goes back to.
        bool haveSpace = false;
        Cursor spaceAt, afterSpace;
        double wSpace = 0, hSpace = 0;
        bool finished = false;
        for (;;) {
            if (at.byte >= n) {
                end = at;
                finished = true;
                break;
            }
            Cursor before = at;
            double advance;
            char32_t c = read(at, s, advance);
            if (c == U'\n') {
                end = before;
                next = at;
                break;
            }
            // A line takes at least one character however narrow the width is, or the outer loop
            // would never advance.
            if (wrap && w + advance > limit + tolerance && before.source > start.source) {
                if (c == U' ') {
                    end = before;
                    next = at;
                } else if (haveSpace && mode_ != LineBreakMode::byCharWrapping) {
                    // Word wrap goes back to the last space, which neither line keeps. With
                    // advances of 10 and a limit of 40, "ab cd" reaches 50 at "d", so this line is
                    // "ab" with width 20 and the next one starts at "c".
                    end = spaceAt;
                    next = afterSpace;
                    w = wSpace;
                    h = hSpace;
                } else {
                    end = before;
                    next = before;
                }
                break;
            }
            if (c == U' ') {
                haveSpace = true;
                spaceAt = before;
                afterSpace = at;
                wSpace = w;
                hSpace = h;
            }
            w += advance;
            h = std::max(h, s.lineHeights[segments_[at.segment].font]);
            // Stops with a partial span, so a caller that only asks whether the text fits does not
            // pay for the rest.
            if (tooWide(w)) {
                out.spans.push_back({start.byte, at.byte, start.source, w, h});
                out.tooWide = true;
                return out;
            }
        }
        out.spans.push_back({start.byte, end.byte, start.source, w, h});
        if (finished)
            return out;
        if (request.maxLines > 0 && out.spans.size() == std::size_t(request.maxLines)) {
            // More follows than the lines hold: the last line runs on to the end of its
            // paragraph, for the ellipsis or the clip to cut.
            out.truncated = true;
            Span& last = out.spans.back();
            Cursor on = start;
            w = 0;
            h = 0;
            while (on.byte < n) {
                Cursor before = on;
                double advance;
                if (read(on, s, advance) == U'\n') {
                    on = before;
                    break;
                }
                w += advance;
                h = std::max(h, s.lineHeights[segments_[on.segment].font]);
                // The character that passes the cap is still counted, so the width shows that the
                // line went over it.
                if (w > request.lastLineWidthCap + tolerance)
                    break;
            }
            last.byteEnd = on.byte;
            last.width = w;
            last.height = h;
            out.tooWide = tooWide(w);
            return out;
        }
        start = next;
    }
}

// Keeps characters while they and the ellipsis fit. With advances and ellipsis of 10 and a limit
// of 50, "abc def" keeps "abc " at 40, then drops the space and returns 30 and 3. When not even
// one character fits it returns 0 and 0, and the line is the ellipsis alone.
std::pair<double, std::size_t> TextLayout::tailCut(const Span& span, const Scaled& s,
                                                   double limit) const {
    Cursor at = cursorAt(span);
    double w = 0;
    std::size_t kept = 0;
    std::vector<double> trailingSpaces;
    while (at.byte < span.byteEnd) {
        double advance;
        char32_t c = read(at, s, advance);
        if (w + advance + s.ellipsis > limit + tolerance)
            break;
        w += advance;
        ++kept;
        if (c == U' ')
            trailingSpaces.push_back(advance);
        else
            trailingSpaces.clear();
    }
    for (auto it = trailingSpaces.rbegin(); it != trailingSpaces.rend(); ++it) {
        w -= *it;
        --kept;
    }
    return {w, kept};
}

double TextLayout::alignedOffset(TextAlignment alignment, double boxWidth, double lineWidth) {
    // Negative for a line wider than its box: 120 centred in 100 gives -10, so it sticks out
    // equally on both sides.
    double free = boxWidth - lineWidth;
    switch (alignment) {
    case TextAlignment::center:
        return free / 2;
    case TextAlignment::right:
        return free;
    default:
        return 0;
    }
}

std::vector<TextLayout::ShapedLine> TextLayout::show(const Showing& request,
                                                     std::uint64_t& shaped) const {
    Scaled s = scaled(request.scale);
    const double limit = request.width > 0 ? request.width : unlimited;
    Broken broken = breakLines({request.width, request.maxLines, request.scale});

    std::vector<double> heights;
    // breakLines() returns at least one span, even for empty text, so size() - 1 cannot wrap
    // around.
    double total = request.lineSpacing * double(broken.spans.size() - 1);
    for (const auto& span : broken.spans) {
        heights.push_back(span.height > 0 ? span.height : s.defaultHeight);
        total += heights.back();
    }
    const Rect& b = request.bounds;
    double top = b.minY() + (b.height() - total) / 2;
    // Glyph outlines reach a little past their advances and line boxes.
    double margin = s.defaultHeight;

    std::vector<ShapedLine> lines;
    for (std::size_t k = 0; k < broken.spans.size(); ++k) {
        const Span& span = broken.spans[k];
        ShapedLine line;
        line.height = heights[k];
        bool last = k + 1 == broken.spans.size();
        // A last line can fit the width and still be cut: when "ab\ncd" may show only one line,
        // "ab" needs the ellipsis.
        bool overflows = span.width > limit + tolerance || (last && broken.truncated);
        bool ellipsis = request.truncate && overflows && mode_ == LineBreakMode::byTruncatingTail;
        std::size_t kept = noSource;
        line.width = span.width;
        if (ellipsis) {
            auto [w, count] = tailCut(span, s, limit);
            line.width = w + s.ellipsis;
            kept = count;
        }
        double lineTop = top;
        // Moves on before a line can be skipped, so lines outside the window still take their
        // space. They are returned too, with width and height but no glyphs.
        top += line.height + request.lineSpacing;

        double fromX = -unlimited, toX = unlimited;
        if (request.window) {
            const Rect& win = *request.window;
            if (lineTop >= win.maxY() + margin || lineTop + line.height <= win.minY() - margin) {
                lines.push_back(std::move(line));
                continue;
            }
            double offset = b.minX() + alignedOffset(request.alignment, b.width(), line.width);
            // The window's edges in the line's own x. With an offset of 400, a margin of 20 and a
            // window from 300 to 500, glyphs between -120 and 120 are kept.
            fromX = win.minX() - margin - offset;
            toX = win.maxX() + margin - offset;
        }

        // The ascender of everything the line keeps, seen or not, so the baseline does not
        // move with the window.
        double ascender = ellipsis ? s.ascenders[0] : 0;
        Cursor at = cursorAt(span);
        // If no character is kept, the ellipsis takes the source of the character before the line,
        // or 0 at the start of the text.
        std::size_t lastSource = span.sourceBegin > 0 ? span.sourceBegin - 1 : 0;
        double x = 0;
        std::u32string shown;
        for (std::size_t i = 0; at.byte < span.byteEnd && i < kept; ++i) {
            std::size_t source = at.source;
            double advance;
            char32_t c = read(at, s, advance);
            std::size_t font = segments_[at.segment].font;
            ascender = std::max(ascender, s.ascenders[font]);
            lastSource = source;
            if (x + advance > fromX && x < toX) {
                if (line.glyphs.empty())
                    line.firstX = x;
                line.glyphs.push_back({c, advance, source, font});
                shown.push_back(c);
            }
            x += advance;
            // Past the window only the ascender is left to learn, and a single font has one.
            if (x >= toX && fonts_.size() == 1)
                break;
        }
        // After the early break x is at or past toX, so no ellipsis is added there.
        if (ellipsis && x < toX && x + s.ellipsis > fromX) {
            if (line.glyphs.empty())
                line.firstX = x;
            line.glyphs.push_back({ellipsisCharacter, s.ellipsis, lastSource, 0});
            shown.push_back(ellipsisCharacter);
        }
        line.ascender = ascender > 0 ? ascender : s.ascenders[0];
        // Adds to the caller's count and does not reset it.
        shaped += line.glyphs.size();
        line.text = encodeUtf8(shown);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace zel::platform::ui
