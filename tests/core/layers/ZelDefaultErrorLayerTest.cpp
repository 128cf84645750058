/*
 * Checks the error overlay from the outside: each test assigns a ZelError, or none, and reads back
 * the frames, texts, fonts and button that result. The helpers build an error from its type and
 * lay out a 400 by 300 overlay, and frames are converted to the overlay's coordinates so that
 * views inside the stack can be compared with each other. Assigning an error rebuilds the content
 * from scratch, while a reset clears what is shown and leaves the stored error alone. Each test
 * creates a SimPlatform before it creates a layer.
 */
#include "zel/layers/ZelDefaultErrorLayer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

// The error code is the raw value of the type, which is why the expected technical lines begin
// with numbers such as #501 or #100. Without an action the overlay shows no button.
ZelError failure(ZelErrorType type, std::optional<std::string> technical,
                 std::optional<ZelErrorAction> action = std::nullopt) {
    return ZelError(type, rawValue(type), "The video could not be played.", std::move(technical),
                    std::move(action));
}

/// A view's frame in the overlay's coordinates.
Rect inLayer(const View& view, const View& layer) {
    // The labels and the button sit inside the stack view, so their own frames are not relative to
    // the overlay; converting the bounds makes them comparable with the stack's frame.
    return view.convertTo(view.bounds(), &layer);
}

// Layout runs after the error is set, because the frames depend on the texts and on whether there
// is a button.
std::shared_ptr<ZelDefaultErrorLayer> laidOutLayer(const std::optional<ZelError>& error) {
    auto layer = ZelDefaultErrorLayer::create({0, 0, 400, 300});
    layer->setError(error);
    layer->layoutIfNeeded();
    return layer;
}

} // namespace

TEST(ZelDefaultErrorLayerTest, StacksTitleRuleTextsAndButtonCentredAtFourFifthsWidth) {
    zel::test::SimPlatform sim;
    int taps = 0;
    auto layer = laidOutLayer(failure(ZelErrorType::heartbeatValidationError, "Ticket refused",
                                      ZelErrorAction{"Retry", [&] { ++taps; }}));
    const auto stack = layer->contentStackView()->frame();
    const auto title = inLayer(*layer->titleLabel(), *layer);
    const auto rule = inLayer(*layer->separatorView(), *layer);
    const auto description = inLayer(*layer->descriptionLabel(), *layer);
    const auto technical = inLayer(*layer->technicalDescriptionLabel(), *layer);
    const auto button = layer->actionButton();
    // Must be an ASSERT: the button is dereferenced on the next step.
    ASSERT_NE(button, nullptr);
    const auto buttonFrame = inLayer(*button, *layer);

    // Four fifths of 400 is 320, and the remaining 80 is split into 40 on each side; the vertical
    // middle is 300 / 2 = 150.
    EXPECT_DOUBLE_EQ(stack.minX(), 40);
    EXPECT_DOUBLE_EQ(stack.width(), 320);
    EXPECT_NEAR(stack.midY(), 150, 1e-6);
    EXPECT_NEAR(rule.width(), 320, 1e-6);
    EXPECT_NEAR(rule.height(), 0.5, 1e-6);

    // Top to bottom: 4 pt under the title, 16 under the rule, 6 under the message, 16 above
    // the 36 pt button; everything aligned to the leading edge.
    EXPECT_NEAR(title.minY(), stack.minY(), 1e-6);
    EXPECT_NEAR(rule.minY(), title.maxY() + 4, 1e-6);
    EXPECT_NEAR(description.minY(), rule.maxY() + 16, 1e-6);
    EXPECT_NEAR(technical.minY(), description.maxY() + 6, 1e-6);
    EXPECT_NEAR(buttonFrame.minY(), technical.maxY() + 16, 1e-6);
    EXPECT_NEAR(buttonFrame.height(), 36, 1e-6);
    // The stack ends exactly where the button does, so its height follows its content and is not
    // stretched to the overlay.
    EXPECT_NEAR(buttonFrame.maxY(), stack.maxY(), 1e-6);
    for (const auto& frame : {title, rule, description, technical, buttonFrame})
        EXPECT_NEAR(frame.minX(), 40, 1e-6);
    EXPECT_GT(title.height(), 0);
    // The button is as wide as its title plus 20 points, so it does not fill the 320-point stack
    // as the rule does.
    EXPECT_NEAR(buttonFrame.width(), button->titleLabel()->intrinsicContentSize().width + 20, 1e-6);

    EXPECT_EQ(layer->titleLabel()->text(), localized("Zel_ERROR_TITLE"));
    EXPECT_EQ(layer->descriptionLabel()->text(), "The video could not be played.");
    // The line is built from the code and the technical text: 501 and "Ticket refused" give "#501:
    // Ticket refused".
    EXPECT_EQ(layer->technicalDescriptionLabel()->text(), "#501: Ticket refused");
    EXPECT_EQ(button->title(controlNormal), "Retry");
    EXPECT_EQ(button->buttonType(), ButtonType::system);
    EXPECT_DOUBLE_EQ(button->layer().borderWidth, 1.0);
    EXPECT_DOUBLE_EQ(button->layer().cornerRadius, 4.0);
    EXPECT_DOUBLE_EQ(button->titleLabel()->font().pointSize(), 10);

    // Two sends must give two calls: the action stays attached after its first use, so a viewer
    // can retry again.
    button->sendActions(touchUpInside);
    button->sendActions(touchUpInside);
    EXPECT_EQ(taps, 2);
    // The overlay neither removes itself nor forgets the error.
    EXPECT_TRUE(layer->error().has_value());
}

TEST(ZelDefaultErrorLayerTest, FontsAndColoursOfTheThreeLines) {
    zel::test::SimPlatform sim;
    auto layer = ZelDefaultErrorLayer::create();
    EXPECT_EQ(layer->backgroundColor(), Color::black().withAlpha(0.9));
    EXPECT_EQ(layer->titleLabel()->font().pointSize(), 20);
    EXPECT_EQ(layer->descriptionLabel()->font().pointSize(), 18);
    EXPECT_EQ(layer->descriptionLabel()->numberOfLines(), 2);
    // The message may shrink to 0.7 of its 18 points, so to 12.6, to fit its two lines.
    EXPECT_DOUBLE_EQ(layer->descriptionLabel()->minimumScaleFactor(), 0.7);
    EXPECT_TRUE(layer->descriptionLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(layer->technicalDescriptionLabel()->font().pointSize(), 12);
    EXPECT_EQ(layer->technicalDescriptionLabel()->textColor(), Color::lightGray());
    EXPECT_EQ(layer->separatorView()->backgroundColor(), Color::whiteColor().withAlpha(0.8));
    // Before an error is assigned the labels hold no text at all, which differs from an empty
    // string, and there is no button.
    EXPECT_FALSE(layer->titleLabel()->text().has_value());
    EXPECT_EQ(layer->actionButton(), nullptr);
}

TEST(ZelDefaultErrorLayerTest, EachAssignmentStartsEmptyAndShowsAtMostOneButton) {
    zel::test::SimPlatform sim;
    auto layer = ZelDefaultErrorLayer::create({0, 0, 400, 300});
    // Builds errors that differ only in the button title, with no technical text, so a button left
    // from an earlier assignment can be told apart.
    auto withAction = [](const char* title) {
        return failure(ZelErrorType::heartbeatInitError, std::nullopt,
                       ZelErrorAction{title, [] {}});
    };
    const auto arrangedCount = [&] { return layer->contentStackView()->arrangedSubviews().size(); };

    layer->setError(withAction("First"));
    layer->setError(withAction("Second"));
    // Title, rule, message, technical line and button make five. Had the second assignment added
    // to the first instead of replacing it, there would be more.
    EXPECT_EQ(arrangedCount(), 5u);
    EXPECT_EQ(layer->actionButton()->title(controlNormal), "Second");
    // No technical text: the code line ends after the colon and the blank.
    EXPECT_EQ(layer->technicalDescriptionLabel()->text(), "#500: ");

    layer->setError(failure(ZelErrorType::configLoadError, "Bad JSON"));
    // An error without an action drops the earlier button from the stack as well, which leaves
    // four views.
    EXPECT_EQ(arrangedCount(), 4u);
    EXPECT_EQ(layer->actionButton(), nullptr);
    EXPECT_EQ(layer->technicalDescriptionLabel()->text(), "#100: Bad JSON");

    layer->setError(withAction("Again"));
    // This reference keeps the button alive after the overlay lets go of it, so its superview can
    // still be checked below.
    auto button = layer->actionButton();
    layer->setError(std::nullopt);
    EXPECT_FALSE(layer->titleLabel()->text().has_value());
    EXPECT_FALSE(layer->descriptionLabel()->text().has_value());
    EXPECT_FALSE(layer->technicalDescriptionLabel()->text().has_value());
    EXPECT_EQ(layer->actionButton(), nullptr);
    EXPECT_EQ(button->superview(), nullptr);

    // A reset empties the overlay but keeps the error.
    layer->setError(withAction("Kept"));
    layer->reset();
    EXPECT_FALSE(layer->titleLabel()->text().has_value());
    EXPECT_EQ(layer->actionButton(), nullptr);
    ASSERT_TRUE(layer->error().has_value());
    EXPECT_EQ(layer->error()->action()->title, "Kept");
}

TEST(ZelDefaultErrorLayerTest, TechnicalLineNeverShowsCredentialsOfRenderedInput) {
    zel::test::SimPlatform sim;
    auto layer = ZelDefaultErrorLayer::create();
    // The input is a dictionary already rendered as text. The two credential values are replaced
    // whole, including the word Bearer, while the keys, the number 5 and the rest of the sentence
    // stay readable.
    layer->setError(failure(
        ZelErrorType::streamUrlProviderUnexpectedInputType,
        R"(StreamAccess Input Data:["accessToken": "t0k", "authorization": "Bearer s3cr3t", )"
        R"("streamAccessUrl": 5] does not include expected Type for key akmaiStreamAccessUrl: String)"));
    EXPECT_EQ(layer->technicalDescriptionLabel()->text(),
              R"(#1100: StreamAccess Input Data:["accessToken": "<redacted>", )"
              R"("authorization": "<redacted>", "streamAccessUrl": 5] does not include expected )"
              R"(Type for key akmaiStreamAccessUrl: String)");
}
