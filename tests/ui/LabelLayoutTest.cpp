/*
 * Checks that labels do no more work than their visible text needs and still measure correctly.
 * The first test bounds the number of glyphs shaped for a huge title over several layout and
 * render passes. The second changes one property at a time and measures again at the same width,
 * so a stale result would show. The third counts layout passes of a parent view to see when a new
 * text triggers one.
 */
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// A title of about 5 MB: words, so that lines wrap at spaces as a real title's would.
std::string hugeTitle() {
    const std::string words = "The final of the season live from the river stadium ";
    std::string text;
    // The loop can overshoot by less than one phrase, and the extra room avoids a reallocation.
    // The phrase has 52 characters, so 96154 copies give 5,000,008 bytes.
    text.reserve(5'000'000 + words.size());
    while (text.size() < 5'000'000)
        text += words;
    return text;
}

// Dividing a width by the narrowest advance gives the largest number of characters a line could
// hold. The first 200 characters contain the 52-character phrase more than three times, so they
// stand for the whole title. Treating a byte as a character works because the phrase is ASCII.
double narrowestAdvance(const Font& font, const std::string& text) {
    double narrowest = font.lineHeight();
    for (char c : text.substr(0, 200))
        narrowest = std::min(narrowest, font.advance(char32_t(c)));
    return narrowest;
}

} // namespace

TEST(LabelLayoutTest, AHugeTitleIsShapedOncePerPassAndOnlyAsFarAsItsLinesShow) {
    SimPlatform sim;
    const std::string title = hugeTitle();
    auto font = Font::named("RobotoCondensed-Bold", 20);
    ASSERT_TRUE(font) << "fonts-roboto-unhinted is needed";
    struct Case {
        const char* name;
        int lines;
    } cases[] = {{"one line", 1}, {"two lines", 2}, {"unlimited, as the preview title", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = View::create({0, 0, 400, 300});
        // A new label for each case, since shapedGlyphCount adds up over the label's life and is
        // compared with 0 below.
        auto label = Label::create();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setFont(*font);
        label->setNumberOfLines(c.lines);
        root->addSubview(label);
        // Margins of 16 on both sides make the label 368 wide in the 400-point root and 468 once
        // the root is 500 wide. No bottom constraint is set, so the height follows the text.
        LayoutConstraint::activate({
            label->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
            label->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
            label->topAnchor().constraintEqualTo(root->topAnchor(), 16),
        });
        label->setText(title);

        // What can show: the lines the label allows, and of those the ones on the 300-point
        // picture, each as wide as the label.
        auto visibleLines = [&](double width) {
            // A generous upper bound: with a line height of 24, 300 points hold 12.5 lines,
            // rounded up to 13, plus 2 for lines cut at the edges. A positive line count lowers it
            // further.
            double onScreen = std::ceil(300 / font->lineHeight()) + 2;
            double lines = c.lines > 0 ? std::min<double>(c.lines, onScreen) : onScreen;
            return lines * (width / narrowestAdvance(*font, title) + 2);
        };

        root->layoutIfNeeded();
        // The label already has its height at this point, so that height must come from measuring
        // without shaping.
        EXPECT_EQ(label->shapedGlyphCount(), 0u) << "measuring shapes nothing";
        EXPECT_GT(label->frame().height(), 0);
        if (c.lines == 0) {
            EXPECT_GT(label->frame().height(), 100'000) << "it measures the whole text";
        }
        Renderer::render(*root, 2);
        std::uint64_t firstPass = label->shapedGlyphCount();
        EXPECT_GT(firstPass, 0u);
        // Without this bound the unlimited label could shape all 5 MB while a few lines show.
        EXPECT_LE(double(firstPass), visibleLines(368));

        // A pass that changes nothing shapes nothing; one that moves the label shapes it once.
        root->setNeedsLayout();
        root->layoutIfNeeded();
        Renderer::render(*root, 2);
        EXPECT_EQ(label->shapedGlyphCount(), firstPass);
        // The wider root changes the label's width from 368 to 468, so its old lines no longer fit
        // and shaping is due again.
        root->setFrame({0, 0, 500, 300});
        root->layoutIfNeeded();
        Renderer::render(*root, 2);
        // The second render of an unchanged tree has to share the bound below with the first.
        Renderer::render(*root, 2);
        EXPECT_GT(label->shapedGlyphCount(), firstPass);
        EXPECT_LE(double(label->shapedGlyphCount() - firstPass), visibleLines(468));

        // The unlimited label is left out: it is not shortened, so it has no ellipsis to check.
        if (c.lines > 0) {
            auto shown = label->displayedLines();
            ASSERT_EQ(shown.size(), std::size_t(c.lines));
            // The ellipsis takes three bytes in UTF-8, hence the last three.
            EXPECT_EQ(shown.back().text.substr(shown.back().text.size() - 3), "\u2026");
            EXPECT_LE(shown.back().width, 468);
        }
    }
}

TEST(LabelLayoutTest, MeasurementsFollowChangesToTextFontAndLines) {
    SimPlatform sim;
    auto label = Label::create();
    label->setNumberOfLines(0);
    label->setText("one two three four five six");
    Size wrapped = label->intrinsicContentSizeForWidth(60);
    // Asks twice without a change, so a kept result must equal the first one.
    EXPECT_EQ(label->intrinsicContentSizeForWidth(60), wrapped) << "asked again, same answer";

    label->setText("one");
    EXPECT_LT(label->intrinsicContentSizeForWidth(60).height, wrapped.height);
    // Returning to the first text must bring back the first size, not that of the text measured in
    // between.
    label->setText("one two three four five six");
    EXPECT_EQ(label->intrinsicContentSizeForWidth(60), wrapped);
    label->setFont(Font::systemFont(34));
    EXPECT_GT(label->intrinsicContentSizeForWidth(60).height, wrapped.height);
    label->setFont(Font::systemFont(17));
    label->setNumberOfLines(2);
    // Lower than the unlimited height, which also shows that the text wraps to more than two lines
    // at this width.
    EXPECT_LT(label->intrinsicContentSizeForWidth(60).height, wrapped.height);
    label->setLineBreakMode(LineBreakMode::byCharWrapping);
    label->setNumberOfLines(0);
    // Breaking inside words fills lines at least as well as breaking at spaces, so the text can't
    // get taller.
    EXPECT_LE(label->intrinsicContentSizeForWidth(60).height, wrapped.height);

    AttributedString attributed("one two three four five six");
    // Enlarges just the word "one"; word wrapping is restored first, so the comparison with the
    // first height is like for like.
    attributed.addFont(Font::systemFont(34), 0, 3);
    label->setLineBreakMode(LineBreakMode::byWordWrapping);
    label->setAttributedText(attributed);
    EXPECT_GT(label->intrinsicContentSizeForWidth(60).height, wrapped.height)
        << "a larger run makes its line taller";
}

namespace {

class CountingView : public View {
public:
    int passes = 0;
    // Calls the base class so that the layout being counted still takes place.
    void layoutSubviews() override {
        ++passes;
        View::layoutSubviews();
    }
};

} // namespace

TEST(LabelLayoutTest, ANewTextLaysOutAgainOnlyWhenItTakesOtherRoom) {
    SimPlatform sim;
    // Measures in a separate label, giving a reference that owes nothing to the label under test.
    auto sizeOf = [](const char* text) {
        auto label = Label::create();
        label->setText(text);
        return label->intrinsicContentSize();
    };
    // The "same room" case rests on this: if the two digits differed in width, a new layout would
    // be right.
    ASSERT_EQ(sizeOf("00:07"), sizeOf("00:08")) << "the system font's digits are one width";
    struct Case {
        const char* name;
        const char* from;
        std::optional<std::string> to;
        int lines;
        bool laysOut;
    } cases[] = {
        {"a second later, same room", "00:07", "00:08", 1, false},
        {"an hour in, more room", "59:59", "1:00:00", 1, true},
        {"back to less room", "1:00:00", "00:07", 1, true},
        {"no text", "00:07", std::nullopt, 1, true},
        {"wrapping labels always lay out", "00:07", "00:08", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = View::make<CountingView>();
        root->setFrame({0, 0, 400, 100});
        auto label = Label::create();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setNumberOfLines(c.lines);
        root->addSubview(label);
        // Only the position is fixed, so the label takes its intrinsic size and a text of another
        // width changes its frame.
        LayoutConstraint::activate({
            label->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
            label->topAnchor().constraintEqualTo(root->topAnchor(), 16),
        });
        label->setText(c.from);
        // Completes the first layout before the baseline is taken, so later passes come from the
        // new text alone.
        sim.runUntilIdle();
        const int passes = root->passes;

        label->setText(c.to);
        sim.runUntilIdle();
        // Asks whether a pass ran, not how many did.
        EXPECT_EQ(root->passes > passes, c.laysOut);
        // Holds with or without a new pass: where layout is skipped, the old frame must already
        // fit the new text.
        EXPECT_EQ(label->frame().size, label->intrinsicContentSize());
        EXPECT_EQ(label->frame().size, c.to ? sizeOf(c.to->c_str()) : Size{}) << "sized anew";
        std::string shown;
        for (const auto& line : label->displayedLines())
            shown += line.text;
        // Skipping the layout must not leave the old text on show.
        EXPECT_EQ(shown, c.to.value_or("")) << "the new text is what shows";
    }
}
