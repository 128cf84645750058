/*
 * Checks where the watermark picture ends up inside its layer and when changes take effect. A
 * loader that holds one picture of 120 by 120 pt stands in as the shared image loader, and the
 * layer() helper builds a layer of 400 by 300 pt with a given corner and insets. The tests then
 * compare the frame guide, a centred 16 to 9 area, and the picture within it with numbers worked
 * out by hand.
 */
#include "zel/layers/ZelWatermarkLayer.hpp"

#include "zel/platform/ui/ImageView.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;
using Position = ZelWatermark::Position;

namespace {

class ZelWatermarkLayerTest : public ::testing::Test {
protected:
    // The loader must be in place before a watermark is set, because setting one requests its
    // picture.
    void SetUp() override {
        images->setImage("https://img.example/logo.png", Image::make({120, 120}));
        ImageLoader::setShared(images);
    }
    // The shared loader outlives a test, so it is cleared to keep this one out of the next.
    void TearDown() override { ImageLoader::setShared(nullptr); }

    // Insets and size class are set before the single layout pass, so the returned layer is
    // already in its final position for them.
    std::shared_ptr<ZelWatermarkLayer> layer(Position position, EdgeInsets insets = {}) {
        auto watermark = std::make_shared<ZelWatermark>();
        watermark->isEnabled = true;
        watermark->path = "https://img.example/logo.png";
        watermark->position = position;
        auto layer = ZelWatermarkLayer::create({0, 0, 400, 300});
        layer->setSafeAreaInsets(insets);
        layer->setPlayerSizeClass(ZelSizeClass::create({400, 300}));
        layer->setWatermark(watermark);
        layer->layoutIfNeeded();
        return layer;
    }

    zel::test::SimPlatform sim;
    std::shared_ptr<ImmediateImageLoader> images = std::make_shared<ImmediateImageLoader>();
};

// Compares with a tolerance because the layout yields fractions such as 50.625.
void expectFrame(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-6);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

} // namespace

TEST_F(ZelWatermarkLayerTest, PictureSitsInTheChosenCornerOfTheCentredFrame) {
    // 400 by 300 pt: the frame is 360 by 202.5 pt, centred; the picture 50.625 pt square.
    const double left = 20, top = 48.75, right = 380 - 50.625, bottom = 251.25 - 50.625;
    // With no side inset, nine tenths of the width count: 400 * 0.9 = 360, and 360 * 9 / 16 =
    // 202.5. Centring leaves (400 - 360) / 2 = 20 at the sides and (300 - 202.5) / 2 = 48.75
    // above. The picture's side is a quarter of the height, 202.5 / 4 = 50.625.
    const std::pair<Position, Rect> cases[] = {
        {Position::topRight, {right, top, 50.625, 50.625}},
        {Position::topLeft, {left, top, 50.625, 50.625}},
        {Position::bottomRight, {right, bottom, 50.625, 50.625}},
        {Position::bottomLeft, {left, bottom, 50.625, 50.625}},
    };
    for (const auto& [position, expected] : cases) {
        SCOPED_TRACE(std::string(rawValue(position)));
        auto l = layer(position);
        // Checked first, because with an unknown class the picture would keep its own size and the
        // expected frames would not apply.
        ASSERT_EQ(l->playerSizeClass()->smartType(), ZelSizeClass::SmartType::compactLandscape);
        expectFrame(l->frameGuide()->layoutFrame(), {20, 48.75, 360, 202.5});
        expectFrame(l->watermarkImageView()->frame(), expected);
        EXPECT_EQ(l->watermarkImageView()->contentMode(), ContentMode::scaleAspectFit);
        EXPECT_NE(l->watermarkImageView()->image(), nullptr);
    }
}

TEST_F(ZelWatermarkLayerTest, SideInsetUsesNineTenthsOfTheHeight) {
    // Only the left inset is set. The height now leads: 300 * 0.9 = 270, the width is 270 * 16 / 9
    // = 480, and centring gives (400 - 480) / 2 = -40. The picture grows to 270 / 4 = 67.5.
    auto l = layer(Position::topLeft, {0, 44, 0, 0});
    // 480 by 270 pt, wider than the layer: it overhangs both sides.
    expectFrame(l->frameGuide()->layoutFrame(), {-40, 15, 480, 270});
    expectFrame(l->watermarkImageView()->frame(), {-40, 15, 67.5, 67.5});

    // A top inset alone is no side inset.
    auto topOnly = layer(Position::topLeft, {30, 0, 0, 0});
    expectFrame(topOnly->frameGuide()->layoutFrame(), {20, 48.75, 360, 202.5});

    // The inset going away takes effect on the next layout pass.
    l->setSafeAreaInsets({});
    l->layoutIfNeeded();
    expectFrame(l->watermarkImageView()->frame(), {20, 48.75, 50.625, 50.625});
}

TEST_F(ZelWatermarkLayerTest, AnotherPositionMovesThePictureAtOnce) {
    auto l = layer(Position::topRight);
    auto moved = std::make_shared<ZelWatermark>();
    // No path is set on this watermark, which the image check at the end of the test relies on.
    moved->position = Position::bottomLeft;
    l->setWatermark(moved);
    // Without a layout pass of the layer itself: the constraints are switched already.
    bool bottomLeftActive = false;
    // Finds the constraint that ties the picture's bottom to the frame guide. If there is none,
    // the flag stays false and the test fails.
    for (const auto& c : l->watermarkImageView()->constraintsAffectingLayout())
        if (c->firstAttribute() == LayoutAttribute::bottom && c->secondItem() == l->frameGuide())
            bottomLeftActive = c->isActive();
    EXPECT_TRUE(bottomLeftActive);
    // Lays out from the root of the view tree, after the switch has been confirmed without any
    // pass.
    l->root()->layoutIfNeeded();
    EXPECT_NEAR(l->watermarkImageView()->frame().minX(), 20, 1e-6);
    // No path: the picture is cleared.
    EXPECT_EQ(l->watermarkImageView()->image(), nullptr);
    EXPECT_EQ(images->requests().back(), "");
}

TEST_F(ZelWatermarkLayerTest, UnknownSizeLeavesThePictureItsOwnSize) {
    auto watermark = std::make_shared<ZelWatermark>();
    watermark->path = "https://img.example/logo.png";
    auto l = ZelWatermarkLayer::create({0, 0, 400, 300});
    // No size class has been given, so the layer must cope with the unknown one it starts with.
    l->setWatermark(watermark);
    l->layoutIfNeeded();
    ASSERT_EQ(l->playerSizeClass()->smartType(), ZelSizeClass::SmartType::unknown);
    const auto picture = l->watermarkImageView()->frame();
    EXPECT_NEAR(picture.width(), 120, 1e-6);
    // No position was set either, so the picture sits in the top right corner by default: 20 + 360
    // = 380, and 48.75 from the top.
    EXPECT_NEAR(picture.maxX(), 380, 1e-6);
    EXPECT_NEAR(picture.minY(), 48.75, 1e-6);

    // The size class reaches the picture on the next layout pass; reset changes nothing.
    l->setPlayerSizeClass(ZelSizeClass::create({400, 700}));
    l->setNeedsLayout();
    l->layoutIfNeeded();
    EXPECT_NEAR(l->watermarkImageView()->frame().width(), 50.625, 1e-6);
    l->reset();
    EXPECT_NE(l->watermarkImageView()->image(), nullptr);
}
