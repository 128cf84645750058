/*
 * Checks the layer shown while playback runs on another device: its text, fonts, spacing and the
 * order of icon and label. A fake cast connection supplies the receiver's name, and the device
 * idiom selects phone or tablet sizes. Both are process-wide settings, so each test sets them
 * before it creates the layer and sets the output channel, which builds the text, and clears the
 * connection maker afterwards.
 */
#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

// Stands in for a real cast connection and overrides nothing but the name.
class NamedReceiver : public ZelChromeCastConnection {
public:
    // The umlaut takes two bytes in UTF-8, so the name has 9 bytes but 8 code points. That
    // difference is what the run length check relies on.
    std::optional<std::string> friendlyName() const override { return "Küche TV"; }
};

} // namespace

// Casting names the receiver in bold after the localised title; the icon stays above the text
// and a phone gets 14-point text with 12 points between icon and text.
TEST(ZelPlayerExternalPlaybackLayerTest, CastingNamesTheReceiverInBoldBelowTheIcon) {
    zel::test::SimPlatform sim;
    ZelChromeCastConnection::setMaker([] { return std::make_shared<NamedReceiver>(); });
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::phone);
    auto layer = ZelPlayerExternalPlaybackLayer::create();
    layer->setType(ZelMediaSessionOutputChannel::chromeCast);
    // The text is already built, so the maker can go. Clearing it before the first ASSERT means
    // that a failed check cannot leave it behind for later tests.
    ZelChromeCastConnection::setMaker({});

    const auto& text = layer->externalLabel()->attributedText();
    ASSERT_TRUE(text);
    const std::string name = "Küche TV";
    // Guards the subtraction below: with a text shorter than the name, the unsigned difference
    // would wrap round.
    ASSERT_GE(text->text.size(), name.size());
    // Only the end is compared, because the title before the name depends on the language.
    EXPECT_EQ(text->text.substr(text->text.size() - name.size()), name);
    // Run 0 is the title and run 1 the receiver's name, so that the two can have different fonts.
    ASSERT_EQ(text->runs.size(), 2u);
    EXPECT_EQ(text->runs[1].length, 8u) << "ranges count code points";
    ASSERT_TRUE(text->runs[1].font);
    EXPECT_NE(text->runs[1].font->name().find("Bold"), std::string::npos);
    EXPECT_EQ(text->runs[0].font->pointSize(), 14);
    ASSERT_TRUE(text->paragraph);
    EXPECT_EQ(text->paragraph->lineSpacing, 4);

    const auto& arranged = layer->contentStackView()->arrangedSubviews();
    ASSERT_EQ(arranged.size(), 2u);
    EXPECT_EQ(arranged[0], layer->externalLogo());
    EXPECT_EQ(arranged[1], layer->externalLabel());
    EXPECT_EQ(layer->contentStackView()->spacing(), 12);

    // Changing the channel of a layer in use must not move the label above the icon.
    layer->setType(ZelMediaSessionOutputChannel::airPlay);
    EXPECT_EQ(layer->contentStackView()->arrangedSubviews().back(), layer->externalLabel());
}

// The text and the gap under the icon grow on a tablet; on both the text may shrink to 0.45 of
// its size to keep a long receiver name on two lines.
TEST(ZelPlayerExternalPlaybackLayerTest, TabletAndPhoneSizes) {
    zel::test::SimPlatform sim;
    struct Case {
        UserInterfaceIdiom idiom;
        double spacing;
        double fontSize;
    } cases[] = {{UserInterfaceIdiom::phone, 12, 14}, {UserInterfaceIdiom::pad, 16, 18}};
    ZelChromeCastConnection::setMaker([] { return std::make_shared<NamedReceiver>(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontSize);
        // Set before the layer is created, and a new layer is made for each idiom, so no sizes
        // carry over from the row before.
        Device::current().setUserInterfaceIdiom(c.idiom);
        auto layer = ZelPlayerExternalPlaybackLayer::create();
        layer->setType(ZelMediaSessionOutputChannel::chromeCast);
        EXPECT_EQ(layer->contentStackView()->spacing(), c.spacing);
        const auto& label = *layer->externalLabel();
        ASSERT_TRUE(label.attributedText());
        ASSERT_EQ(label.attributedText()->runs.size(), 2u);
        // Title and name differ in weight but must share one size.
        for (const auto& run : label.attributedText()->runs) {
            ASSERT_TRUE(run.font);
            EXPECT_EQ(run.font->pointSize(), c.fontSize);
        }
        EXPECT_TRUE(label.adjustsFontSizeToFitWidth());
        EXPECT_EQ(label.minimumScaleFactor(), 0.45);
        EXPECT_EQ(label.numberOfLines(), 2);
    }
    ZelChromeCastConnection::setMaker({});
    // The device object is shared, so the idiom goes back to phone for the tests that follow.
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::phone);
}
