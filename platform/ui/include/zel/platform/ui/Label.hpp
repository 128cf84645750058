#pragma once

#include "zel/platform/ui/AttributedString.hpp"
#include "zel/platform/ui/View.hpp"

#include <cstdint>
#include <memory>

namespace zel::platform::ui {

class LabelText;

/// Text measured with the real fonts; lines wrap at spaces and truncate at the tail. Sizes are
/// measured once per text, font and width, and only what the label shows is shaped, so a
/// text of any length costs no more than a pass over it.
class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {}) {
        return View::make<Label>(frame);
    }
    ~Label() override;

    struct Line {
        std::string text;
        double width = 0;
        double height = 0;
    };

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);
    Font font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color) {
        textColor_ = color;
        noteAppearanceChange();
    }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double scale);
    double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
    void setPreferredMaxLayoutWidth(double width);

    Size intrinsicContentSize() const override;
    Size intrinsicContentSizeForWidth(double width) const override;
    bool hasWidthDependentHeight() const override { return numberOfLines_ != 1; }
    /// The size the text needs within `size` (for a fitting label).
    Size sizeThatFits(Size size) const;

    /// The lines as drawn in the current bounds, after shrinking and truncation.
    std::vector<Line> displayedLines() const;
    /// Glyphs shaped for display since the label was made; tests use it to see that a label
    /// shapes what it shows, once.
    std::uint64_t shapedGlyphCount() const;
    /// The font scale applied to fit the width (1 when the text fits).
    double displayedFontScale() const;
    /// The x offset of a displayed line inside the bounds, by alignment.
    double lineOffset(const Line& line) const;
    /// The colour of the code point at `index` of the text.
    Color colorAt(std::size_t index) const;

    std::string typeName() const override { return "Label"; }

protected:
    friend class View;
    explicit Label(const Rect& frame);

private:
    friend class LabelText;
    Size measure(double width) const;
    void textChanged();
    void shownChanged();

    std::optional<std::string> text_;
    std::optional<AttributedString> attributed_;
    Font font_;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
    bool adjusts_ = false;
    double minimumScale_ = 0;
    double preferredMaxWidth_ = 0;
    mutable std::unique_ptr<LabelText> layoutText_;
};

} // namespace zel::platform::ui
