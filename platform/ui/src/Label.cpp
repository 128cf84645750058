#include "zel/platform/ui/Label.hpp"

#include "zel/platform/ui/Screen.hpp"

#include <cmath>
#include <limits>

namespace zel::platform::ui {

namespace {

double ceilToPixel(double v) {
    double s = Screen::scale();
    return std::ceil(v * s - 1e-9) / s;
}

constexpr char32_t ellipsis = U'\u2026';

} // namespace

Label::Label(const Rect& frame) : View(frame), font_(Font::systemFont(17)) {
    setUserInteractionEnabled(false);
    setContentHuggingPriority(251, LayoutAxis::horizontal);
    setContentHuggingPriority(251, LayoutAxis::vertical);
}

void Label::textChanged() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(std::optional<std::string> text) {
    text_ = std::move(text);
    attributed_.reset();
    textChanged();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    text_ = attributed_ ? std::optional<std::string>(attributed_->text) : std::nullopt;
    if (attributed_ && attributed_->paragraph) {
        if (attributed_->paragraph->alignment)
            alignment_ = *attributed_->paragraph->alignment;
        if (attributed_->paragraph->lineBreakMode)
            lineBreakMode_ = *attributed_->paragraph->lineBreakMode;
    }
    textChanged();
}

void Label::setFont(const Font& font) {
    font_ = font;
    textChanged();
}
void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}
void Label::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(0, lines);
    textChanged();
}
void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    textChanged();
}
void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjusts_ = adjusts;
    setNeedsDisplay();
}
void Label::setMinimumScaleFactor(double scale) {
    minimumScale_ = std::clamp(scale, 0.0, 1.0);
    setNeedsDisplay();
}
void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxWidth_ = width;
    textChanged();
}

double Label::lineSpacing() const {
    return attributed_ && attributed_->paragraph ? attributed_->paragraph->lineSpacing : 0;
}

std::vector<Label::Glyph> Label::glyphs(double scale) const {
    std::vector<Glyph> out;
    if (!text_)
        return out;
    auto text = decodeUtf8(*text_);
    std::vector<Font> fonts(text.size(), font_);
    if (attributed_)
        for (const auto& run : attributed_->runs)
            if (run.font)
                for (std::size_t i = run.location; i < run.location + run.length && i < text.size();
                     ++i)
                    fonts[i] = *run.font;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Font f = fonts[i].withSize(fonts[i].pointSize() * scale);
        out.push_back({text[i], text[i] == U'\n' ? 0 : f.advance(text[i]), f.lineHeight()});
    }
    return out;
}

Color Label::colorAt(std::size_t index) const {
    Color color = textColor_;
    if (attributed_)
        for (const auto& run : attributed_->runs)
            if (run.color && index >= run.location && index < run.location + run.length)
                color = *run.color;
    return color;
}

std::vector<Label::Line> Label::layout(double width, int maxLines, bool truncate,
                                       double scale) const {
    auto gs = glyphs(scale);
    double limit = width > 0 ? width : std::numeric_limits<double>::infinity();
    double defaultHeight = font_.withSize(font_.pointSize() * scale).lineHeight();
    struct Span {
        std::size_t begin, end;
    };
    std::vector<Span> spans;
    bool wrap = maxLines != 1;
    std::size_t start = 0;
    while (start <= gs.size()) {
        std::size_t i = start;
        double w = 0;
        std::size_t lastSpace = std::string::npos;
        while (i < gs.size() && gs[i].c != U'\n') {
            if (wrap && w + gs[i].advance > limit + 1e-9 && i > start) {
                if (gs[i].c == U' ') {
                    break;
                }
                if (lastSpace != std::string::npos &&
                    lineBreakMode_ != LineBreakMode::byCharWrapping)
                    i = lastSpace;
                break;
            }
            if (gs[i].c == U' ')
                lastSpace = i;
            w += gs[i].advance;
            ++i;
        }
        spans.push_back({start, i});
        if (i >= gs.size())
            break;
        start = i + 1; // skips the newline or the space the line broke at
        if (gs[i].c != U'\n' && gs[i].c != U' ')
            start = i;
    }

    bool truncated = false;
    if (maxLines > 0 && spans.size() > std::size_t(maxLines)) {
        spans.resize(std::size_t(maxLines));
        spans.back().end = gs.size();
        truncated = true;
    }
    std::vector<Line> lines;
    for (std::size_t n = 0; n < spans.size(); ++n) {
        auto [b, e] = spans[n];
        bool last = n + 1 == spans.size();
        double w = 0, h = 0;
        for (std::size_t i = b; i < e; ++i) {
            w += gs[i].advance;
            h = std::max(h, gs[i].lineHeight);
        }
        if (last && truncated) {
            // Only the explicit newline of a cut-off last line is dropped.
            for (std::size_t i = b; i < e; ++i)
                if (gs[i].c == U'\n') {
                    e = i;
                    break;
                }
            w = 0;
            for (std::size_t i = b; i < e; ++i)
                w += gs[i].advance;
        }
        bool overflows = w > limit + 1e-9 || (last && truncated);
        std::u32string text;
        if (truncate && overflows && lineBreakMode_ == LineBreakMode::byTruncatingTail) {
            double ell = font_.withSize(font_.pointSize() * scale).advance(ellipsis);
            w = 0;
            std::size_t i = b;
            while (i < e && w + gs[i].advance + ell <= limit + 1e-9)
                w += gs[i++].advance;
            while (i > b && gs[i - 1].c == U' ')
                w -= gs[--i].advance;
            for (std::size_t k = b; k < i; ++k)
                text.push_back(gs[k].c);
            text.push_back(ellipsis);
            w += ell;
        } else {
            for (std::size_t k = b; k < e; ++k)
                text.push_back(gs[k].c);
        }
        lines.push_back({encodeUtf8(text), w, h > 0 ? h : defaultHeight});
    }
    return lines;
}

Size Label::measure(double width) const {
    if (!text_ || text_->empty())
        return {0, 0};
    auto lines = layout(width, numberOfLines_, false, 1);
    double w = 0, h = 0;
    for (const auto& line : lines) {
        w = std::max(w, line.width);
        h += line.height;
    }
    h += lineSpacing() * double(lines.size() - 1);
    if (width > 0)
        w = std::min(w, width);
    return {ceilToPixel(w), ceilToPixel(h)};
}

Size Label::intrinsicContentSize() const {
    return measure(numberOfLines_ == 1 ? 0 : preferredMaxWidth_);
}

Size Label::intrinsicContentSizeForWidth(double width) const {
    if (numberOfLines_ == 1)
        return intrinsicContentSize();
    return measure(preferredMaxWidth_ > 0 ? preferredMaxWidth_ : width);
}

Size Label::sizeThatFits(Size size) const {
    return measure(size.width);
}

double Label::displayedFontScale() const {
    if (!adjusts_ || !text_ || bounds().width() <= 0)
        return 1;
    double width = bounds().width();
    auto fits = [&](double scale) {
        auto lines = layout(numberOfLines_ == 1 ? 0 : width, numberOfLines_, false, scale);
        for (const auto& line : lines)
            if (line.width > width + 1e-9)
                return false;
        if (numberOfLines_ != 1) {
            auto all = layout(width, 0, false, scale);
            if (numberOfLines_ > 0 && all.size() > std::size_t(numberOfLines_))
                return false;
        }
        return true;
    };
    if (fits(1))
        return 1;
    if (numberOfLines_ == 1) {
        double natural = layout(0, 1, false, 1).front().width;
        return std::max(minimumScale_, width / natural);
    }
    for (double s = 0.99; s > minimumScale_; s -= 0.01)
        if (fits(s))
            return s;
    return minimumScale_;
}

std::vector<Label::Line> Label::displayedLines() const {
    return layout(bounds().width(), numberOfLines_, true, displayedFontScale());
}

double Label::lineOffset(const Line& line) const {
    double free = bounds().width() - line.width;
    switch (alignment_) {
    case TextAlignment::center:
        return free / 2;
    case TextAlignment::right:
        return free;
    default:
        return 0;
    }
}

} // namespace zel::platform::ui
