/*
 * Holds a label's text, font and line settings and answers layout's size questions from them.
 * Measuring, line breaking and shaping are left to the label's LabelText, which is made on first
 * use and caches its answers, so a setter has to drop the caches its setting affects. Settings
 * that can change the measured size go through textChanged; those that only move or scale what is
 * drawn go through shownChanged.
 */
#include "zel/platform/ui/Label.hpp"

#include "LabelText.hpp"
#include "zel/platform/ui/Screen.hpp"

#include <cmath>

namespace zel::platform::ui {

namespace {

// Rounds up to a whole device pixel so that measured text is not given too little room. The 1e-9
// absorbs floating-point noise: at scale 2, 10.5 becomes 21 and stays 10.5, while 10.6 becomes
// 21.2 and ends as 11.
double ceilToPixel(double v) {
    double s = Screen::scale();
    return std::ceil(v * s - 1e-9) / s;
}

} // namespace

Label::Label(const Rect& frame) : View(frame), font_(Font::systemFont(17)) {
    setUserInteractionEnabled(false);
    setContentHuggingPriority(251, LayoutAxis::horizontal);
    setContentHuggingPriority(251, LayoutAxis::vertical);
}

Label::~Label() = default;

void Label::textChanged() {
    if (layoutText_)
        layoutText_->invalidate();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::shownChanged() {
    if (layoutText_)
        layoutText_->invalidateShown();
    setNeedsDisplay();
}

void Label::setText(std::optional<std::string> text) {
    // Playback sets its time labels several times a second, mostly to the text they show:
    // that must not cost a layout of the whole window.
    if (!attributed_ && text == text_)
        return;
    // The elapsed time changes once a second and mostly takes the room it took ("00:07" to
    // "00:08"): a one-line label whose size stays needs no new layout, only the new text drawn.
    // The old size is at hand when the label has been measured.
    std::optional<Size> before;
    if (!attributed_ && numberOfLines_ == 1 && layoutText_)
        before = intrinsicContentSize();
    text_ = std::move(text);
    attributed_.reset();
    if (before) {
        // The cached layout still holds the old text, so it goes before the second measuring. Both
        // sizes are rounded to pixels, so a change that rounding swallows counts as none.
        layoutText_->invalidate();
        if (intrinsicContentSize() == *before) {
            setNeedsDisplay();
            return;
        }
    }
    textChanged();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    // The plain text mirrors the attributed one, so emptiness checks and layout need only text_.
    text_ = attributed_ ? std::optional<std::string>(attributed_->text) : std::nullopt;
    if (attributed_ && attributed_->paragraph) {
        // Paragraph settings overwrite the label's own and stay in force after this attributed
        // text is replaced.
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
    shownChanged();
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
    shownChanged();
}
void Label::setMinimumScaleFactor(double scale) {
    minimumScale_ = std::clamp(scale, 0.0, 1.0);
    shownChanged();
}
void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxWidth_ = width;
    textChanged();
}

Size Label::measure(double width) const {
    if (!text_ || text_->empty())
        return {0, 0};
    Size size = LabelText::of(*this).measure(width);
    return {ceilToPixel(size.width), ceilToPixel(size.height)};
}

Size Label::intrinsicContentSize() const {
    return measure(numberOfLines_ == 1 ? 0 : preferredMaxWidth_);
}

Size Label::intrinsicContentSizeForWidth(double width) const {
    if (numberOfLines_ == 1)
        return intrinsicContentSize();
    // A preferred width set on the label wins over the width layout proposes.
    return measure(preferredMaxWidth_ > 0 ? preferredMaxWidth_ : width);
}

Size Label::sizeThatFits(Size size) const {
    return measure(size.width);
}

double Label::displayedFontScale() const {
    if (!adjusts_ || !text_ || bounds().width() <= 0)
        return 1;
    return LabelText::of(*this).fontScale();
}

std::vector<Label::Line> Label::displayedLines() const {
    std::vector<Line> lines;
    for (const auto& line : LabelText::of(*this).shown(std::nullopt))
        lines.push_back({line.text, line.width, line.height});
    return lines;
}

std::uint64_t Label::shapedGlyphCount() const {
    return layoutText_ ? layoutText_->shapedGlyphs() : 0;
}

double Label::lineOffset(const Line& line) const {
    return TextLayout::alignedOffset(alignment_, bounds().width(), line.width);
}

Color Label::colorAt(std::size_t index) const {
    // Starts from the label's colour; where runs overlap, the later one wins. The range is half
    // open: location 3 with length 2 covers 3 and 4.
    Color color = textColor_;
    if (attributed_)
        for (const auto& run : attributed_->runs)
            if (run.color && index >= run.location && index < run.location + run.length)
                color = *run.color;
    return color;
}

} // namespace zel::platform::ui
