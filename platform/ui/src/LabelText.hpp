#pragma once

#include "TextLayout.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zel::platform::ui {

class Label;

/// The text layout of one label with what it has measured and shaped, kept until the text or
/// a setting that moves it changes. Layout asks a label's size several times a pass and at
/// more than one width; each answer is worked out once.
class LabelText {
public:
    explicit LabelText(const Label& label) : label_(label) {}

    /// The label's own, made on first use.
    static LabelText& of(const Label& label);

    /// After a change to the text, the font or how lines break.
    void invalidate();
    /// After a change that moves what is shown but not what is measured.
    void invalidateShown();

    /// The unrounded size of the text within `width` (0: unlimited), at scale 1.
    Size measure(double width);
    double fontScale();
    /// The lines in the current bounds, shaped within `window` (null: all of them).
    const std::vector<TextLayout::ShapedLine>& shown(const std::optional<Rect>& window);
    const TextLayout& layout();
    double lineSpacing() const;
    std::uint64_t shapedGlyphs() const { return shaped_; }

private:
    bool fits(double width, double scale);

    const Label& label_;
    std::optional<TextLayout> layout_;
    struct Measured {
        double width;
        Size size;
    };
    std::vector<Measured> measured_;
    std::optional<std::pair<double, double>> fontScale_; // bounds width, scale
    struct ShownKey {
        Rect bounds;
        TextAlignment alignment;
        std::optional<Rect> window;
        friend bool operator==(const ShownKey&, const ShownKey&) = default;
    };
    std::optional<ShownKey> shownKey_;
    std::vector<TextLayout::ShapedLine> shown_;
    std::uint64_t shaped_ = 0;
};

} // namespace zel::platform::ui
