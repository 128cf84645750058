/*
 * Checks offscreen drawing by reading back single pixels. The first two tests cover a drawing
 * context's size, scale, background and refusal of impossible sizes. The last renders a slider
 * with a subview and samples one row to learn the painting order.
 */
#include "zel/platform/ui/ImageContext.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace zel::platform::ui;

TEST(ImageContextTest, DrawsIntoAnImageOfItsSizeAndScale) {
    auto context = ImageContext::begin({12, 12}, false, 0);
    ASSERT_TRUE(context);
    context->context().fillEllipse({0, 0, 12, 12}, Color::rgba(0, 0, 1));
    auto image = context->makeImage();
    EXPECT_EQ(image->size(), (Size{12, 12}));
    EXPECT_EQ(image->scale(), Screen::scale()) << "scale 0 is the screen's";
    // Size is in points and pixels are counted after scaling: at scale 2 the side would be 24
    // pixels and the buffer 24 * 24 * 4 = 2304 bytes.
    int px = int(12 * image->scale());
    ASSERT_EQ(image->pixels().size(), std::size_t(px * px * 4));
    EXPECT_EQ(image->pixelAt(px / 2, px / 2), Color::rgba(0, 0, 1));
    EXPECT_EQ(image->pixelAt(0, 0), Color::clear()) << "a clear context stays clear";
    // Antialiased: the rim is partly covered.
    double rim = image->pixelAt(px / 2, 0).alpha;
    // The pixel sits at the top of the circle, where the curve cuts through it, so its alpha must
    // lie strictly between 0 and 1.
    EXPECT_GT(rim, 0);
    EXPECT_LT(rim, 1);

    // An opaque context starts out black instead of clear, even with nothing drawn.
    auto opaque = ImageContext::begin({2, 2}, true, 3);
    ASSERT_TRUE(opaque);
    auto black = opaque->makeImage();
    EXPECT_EQ(black->scale(), 3);
    EXPECT_EQ(black->pixelAt(0, 0), Color::black());
}

TEST(ImageContextTest, NoContextWhereNoPixelCanBeMade) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // {0.1, 0.1} is positive but covers just 0.2 of a pixel at scale 2, and {1e9, 1e9} would need
    // 4e18 pixels. NaN fails every ordered comparison, so a plain "less than or equal to zero"
    // test would let it through.
    const Size sizes[] = {{0, 0}, {0, 10}, {10, -1}, {nan, 4}, {0.1, 0.1}, {1e9, 1e9}};
    for (Size size : sizes)
        EXPECT_FALSE(ImageContext::begin(size, false, 2)) << size.width << "x" << size.height;
    // Zero selects the screen's scale, but a negative scale is refused.
    EXPECT_FALSE(ImageContext::begin({4, 4}, false, -1));
}

TEST(ImageContextTest, ASlidersThumbAndPlayedTrackLieAboveItsSubviews) {
    zel::test::SimPlatform sim;
    auto slider = Slider::create({0, 0, 100, 30});
    slider->setValue(0.5);
    slider->minimumTrackTintColor = Color::rgba(1, 0, 0);
    slider->maximumTrackTintColor = Color::rgba(0, 0, 1);
    auto bar = View::create({0, 10, 100, 10}); // covers the whole track
    bar->setBackgroundColor(Color::rgba(0, 1, 0));
    slider->addSubview(bar);
    // All three probes lie at y 15, inside the bar's 10 to 20. With the thumb halfway, x 10 is
    // left of it, x 50 on it and x 90 right of it. Green at 90 shows that the blue unplayed track
    // lies below the subview.
    Bitmap b = Renderer::render(*slider, 1);
    EXPECT_EQ(b.pixelAt(10, 15), Color::rgba(1, 0, 0)) << "played track over the subview";
    EXPECT_EQ(b.pixelAt(50, 15), Color::whiteColor()) << "thumb over the subview";
    EXPECT_EQ(b.pixelAt(90, 15), Color::rgba(0, 1, 0)) << "the subview over the rest";
}
