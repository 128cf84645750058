/*
 * Keeps one label's text layout and the answers drawn from it: sizes by width, the shrink factor
 * by bounds width, and shaped lines by bounds, alignment and window. The layout is built on
 * demand, and the other answers work through it. A change to the text, font or line settings is
 * not noticed here, so the label has to invalidate after one.
 */
#include "LabelText.hpp"

#include "zel/platform/ui/Label.hpp"

namespace zel::platform::ui {

namespace {

// A label is measured at its natural width and at the width layout gives it; a few more
// entries cover a width that moves between passes.
constexpr std::size_t measuredEntries = 4;

} // namespace

LabelText& LabelText::of(const Label& label) {
    if (!label.layoutText_)
        label.layoutText_ = std::make_unique<LabelText>(label);
    return *label.layoutText_;
}

void LabelText::invalidate() {
    layout_.reset();
    measured_.clear();
    invalidateShown();
}

void LabelText::invalidateShown() {
    fontScale_.reset();
    shownKey_.reset();
    shown_.clear();
}

const TextLayout& LabelText::layout() {
    if (!layout_) {
        static const std::vector<AttributedString::Run> noRuns;
        const auto& attributed = label_.attributed_;
        std::string_view text = label_.text_ ? std::string_view(*label_.text_) : std::string_view();
        layout_.emplace(text, label_.font_, attributed ? attributed->runs : noRuns,
                        label_.lineBreakMode_);
    }
    return *layout_;
}

double LabelText::lineSpacing() const {
    const auto& attributed = label_.attributed_;
    return attributed && attributed->paragraph ? attributed->paragraph->lineSpacing : 0;
}

Size LabelText::measure(double width) {
    for (const auto& entry : measured_)
        if (entry.width == width)
            return entry.size;
    // Past the width the answer is the width, so a cut-off last line is read no further.
    auto broken = layout().breakLines(
        {width, label_.numberOfLines_, 1, width > 0 ? width : TextLayout::unlimited});
    double defaultHeight = label_.font_.lineHeight();
    // Spacing goes between lines only: three lines at spacing 4 start from 8. This counts on
    // breakLines returning at least one span.
    double w = 0, h = lineSpacing() * double(broken.spans.size() - 1);
    for (const auto& span : broken.spans) {
        w = std::max(w, span.width);
        // A span without a height of its own takes up one line of the label's font.
        h += span.height > 0 ? span.height : defaultHeight;
    }
    if (width > 0)
        w = std::min(w, width);
    // The entry added first makes room; a hit does not renew an entry's place.
    if (measured_.size() == measuredEntries)
        measured_.erase(measured_.begin());
    measured_.push_back({width, {w, h}});
    return {w, h};
}

bool LabelText::fits(double width, double scale) {
    int lines = label_.numberOfLines_;
    // A single line is broken without a wrapping width and only has to be narrow enough; several
    // lines wrap at the width and must not be cut off either.
    auto broken = layout().breakLines({lines == 1 ? 0 : width, lines, scale, width, width});
    return !broken.tooWide && !(lines > 1 && broken.truncated);
}

double LabelText::fontScale() {
    double width = label_.bounds().width();
    if (fontScale_ && fontScale_->first == width)
        return fontScale_->second;
    double scale = label_.minimumScale_;
    if (fits(width, 1)) {
        scale = 1;
    } else if (label_.numberOfLines_ == 1) {
        double natural = layout().breakLines({0, 1, 1}).spans.front().width;
        // Width shrinks in proportion to scale: 125 of natural width in 100 gives 0.8, unless the
        // minimum is larger.
        scale = std::max(label_.minimumScale_, width / natural);
    } else {
        // Wrapping changes with the scale, so there is no direct ratio. Steps of 0.01 go down from
        // 0.99 and the first that fits is the largest; if none fits, the minimum stays.
        for (double s = 0.99; s > label_.minimumScale_; s -= 0.01)
            if (fits(width, s)) {
                scale = s;
                break;
            }
    }
    fontScale_ = {width, scale};
    return scale;
}

const std::vector<TextLayout::ShapedLine>& LabelText::shown(const std::optional<Rect>& window) {
    ShownKey key{label_.bounds(), label_.alignment_, window};
    if (shownKey_ && *shownKey_ == key)
        return shown_;
    TextLayout::Showing request;
    request.width = key.bounds.width();
    request.maxLines = label_.numberOfLines_;
    // Asked through the label, which answers 1 when shrinking is off and otherwise comes back to
    // fontScale().
    request.scale = label_.displayedFontScale();
    request.alignment = key.alignment;
    request.window = window;
    request.bounds = key.bounds;
    request.lineSpacing = lineSpacing();
    shown_ = layout().show(request, shaped_);
    shownKey_ = key;
    return shown_;
}

} // namespace zel::platform::ui
