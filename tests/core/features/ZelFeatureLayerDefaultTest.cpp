/*
 * Covers the notice shown when a feature is not available: its texts, its geometry, its looks and
 * how it closes. The layer is driven through its base interface as an owner would do it, with
 * configuration first, then the feature, then layout. Closing hands control to the owner's
 * onDismiss handler, clears the handler and empties the texts.
 */
#include "zel/features/ZelFeatureLayerDefault.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

TEST(ZelFeatureLayerDefaultTest, SameNoticeForEveryFeatureStackedAtFourFifthsWidth) {
    // Declared before the views, so it is destroyed after them.
    zel::test::SimPlatform sim;
    for (auto feature : {ZelFeatureType::hd, ZelFeatureType::lessAdvertisement, ZelFeatureType::dvr,
                         ZelFeatureType::casting}) {
        SCOPED_TRACE(std::string(rawValue(feature)));
        auto layer = ZelFeatureLayerDefault::create({0, 0, 400, 300});
        std::shared_ptr<ZelFeatureLayer> contract = layer;
        contract->setConfig(ZelPlayerConfig::create("https://cdn.example/a.m3u8"));
        contract->setFeature(feature);
        layer->layoutIfNeeded();

        EXPECT_EQ(layer->titleLabel()->text(), localized("Zel_INFO_TITLE"));
        EXPECT_EQ(layer->descriptionLabel()->text(),
                  localized("PLAYER_MESSAGE_FEATURE_ACCESS_DENIED"));
        // localized() returns the key when a text is missing, in which case the title comparison
        // above would still pass. This line makes sure a real text was found.
        EXPECT_NE(localized("Zel_INFO_TITLE"), "Zel_INFO_TITLE");
        EXPECT_EQ(contract->feature(), feature);
        // The layer is its own view, so an owner holding only the interface can insert what
        // layerView() returns.
        EXPECT_EQ(contract->layerView(), layer);

        const auto stack = layer->contentStackView()->frame();
        // A label's frame is relative to its parent. Converting its bounds into the layer's
        // coordinates makes it comparable with the stack's frame.
        auto inLayer = [&](const View& view) { return view.convertTo(view.bounds(), layer.get()); };
        const auto title = inLayer(*layer->titleLabel());
        const auto rule = inLayer(*layer->separatorView());
        const auto description = inLayer(*layer->descriptionLabel());
        // Four fifths of 400 is 320, and the remaining 80 splits into 40 on each side. The
        // vertical centre is 300 / 2 = 150.
        EXPECT_NEAR(stack.minX(), 40, 1e-6);
        EXPECT_NEAR(stack.width(), 320, 1e-6);
        EXPECT_NEAR(stack.midY(), 150, 1e-6);
        // Downwards the order is title, a gap of 4, a rule of 0.5, a gap of 10, then the
        // description. Title and description touch the stack's ends, so there is no outer padding.
        EXPECT_NEAR(rule.minY(), title.maxY() + 4, 1e-6);
        EXPECT_NEAR(rule.width(), 320, 1e-6);
        EXPECT_NEAR(rule.height(), 0.5, 1e-6);
        EXPECT_NEAR(description.minY(), rule.maxY() + 10, 1e-6);
        EXPECT_NEAR(title.minY(), stack.minY(), 1e-6);
        EXPECT_NEAR(title.minX(), 40, 1e-6);
        EXPECT_NEAR(description.maxY(), stack.maxY(), 1e-6);
    }
}

TEST(ZelFeatureLayerDefaultTest, LooksAndFonts) {
    zel::test::SimPlatform sim;
    auto layer = ZelFeatureLayerDefault::create();
    EXPECT_EQ(layer->backgroundColor(), Color::black().withAlpha(0.9));
    EXPECT_EQ(layer->titleLabel()->font().pointSize(), 20);
    EXPECT_EQ(layer->descriptionLabel()->font().pointSize(), 14);
    EXPECT_EQ(layer->descriptionLabel()->numberOfLines(), 2);
    // Text that does not fit in two lines may shrink to 0.7 of 14, that is 9.8 points.
    EXPECT_DOUBLE_EQ(layer->descriptionLabel()->minimumScaleFactor(), 0.7);
    EXPECT_EQ(layer->titleLabel()->textColor(), Color::whiteColor());
    EXPECT_EQ(layer->separatorView()->backgroundColor(), Color::whiteColor().withAlpha(0.8));
    ASSERT_NE(layer->closeButton(), nullptr);
    EXPECT_EQ(layer->closeButton()->superview(), layer);
}

TEST(ZelFeatureLayerDefaultTest, ClosingCallsTheOwnersHandlerOnceAndEmptiesTheTexts) {
    zel::test::SimPlatform sim;
    auto layer = ZelFeatureLayerDefault::create({0, 0, 400, 300});
    int dismissed = 0;
    // The handler captures layer by reference, so storing it in the layer creates no ownership
    // cycle.
    layer->onDismiss = [&](ZelPlayerControlLayerOverlay& overlay) {
        EXPECT_EQ(&overlay, layer.get());
        ++dismissed;
    };
    layer->closeButton()->sendActions(touchUpInside);
    // The first tap used up the handler, so a second tap, perhaps during a closing animation, does
    // not dismiss twice.
    layer->closeButton()->sendActions(touchUpInside);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(layer->titleLabel()->text().has_value());
    EXPECT_FALSE(layer->descriptionLabel()->text().has_value());
    EXPECT_FALSE(layer->onDismiss);
}
