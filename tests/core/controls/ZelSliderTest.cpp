/*
 * Checks a slider that publishes its values as a stream and draws a buffer bar over its track.
 * Each value set, by code or by a drag, goes into the stream first and onto the slider second, and
 * the stream replays its last value to new subscribers. The bar is created by the first finite
 * buffer value and then kept; its frame is computed from the track rectangle, on a changed value,
 * a redraw or a layout. Expected frames follow from the track, which is 2 points shorter than the
 * slider at each end.
 */
#include "zel/controls/ZelSlider.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zel;
using namespace zel::platform::ui;

TEST(ZelSliderTest, StartsWithItsThumbSizesThinTrackAndNoBar) {
    auto slider = ZelSlider::create({0, 0, 204, 30});
    EXPECT_EQ(slider->thumbSizeNormal, 12.0f);
    EXPECT_EQ(slider->thumbSizeHighlighted, 16.0f);
    EXPECT_EQ(slider->trackRectHeight, 2.0);
    EXPECT_FALSE(slider->bufferValue());
    EXPECT_FALSE(slider->bufferView());
    EXPECT_FALSE(slider->bufferViewColor());
    std::vector<float> seen;
    auto sub = slider->valueObservable().subscribe([&](float v) { seen.push_back(v); });
    // Subscribing delivers the current value at once, so a subscriber is called before anything is
    // set.
    EXPECT_EQ(seen, std::vector<float>{0.0f});
    sub->dispose();

    // The platform's x and width; the height and a centred y of its own.
    Rect platformTrack = Slider::create({0, 0, 204, 30})->trackRect({0, 0, 204, 30});
    EXPECT_EQ(slider->trackRect(slider->bounds()),
              (Rect{platformTrack.minX(), 14, platformTrack.width(), 2}));
    // The track is centred by its height: (30 - 2) / 2 = 14 before, (30 - 6) / 2 = 12 now.
    slider->trackRectHeight = 6;
    EXPECT_EQ(slider->trackRect(slider->bounds()).minY(), 12);
    EXPECT_EQ(slider->trackRect(slider->bounds()).height(), 6);
}

TEST(ZelSliderTest, EverySetValueReachesTheStreamBeforeTheSliderMoves) {
    zel::test::SimPlatform sim;
    auto slider = ZelSlider::create({0, 0, 200, 30});
    // A maximum below the second value set, so that the stream and the slider end up with
    // different numbers.
    slider->setMaximumValue(0.2);
    std::vector<std::pair<float, double>> seen; // the value emitted, the slider's value then
    // Skips the value replayed on subscribing, which leaves only the values set below.
    auto sub = slider->valueObservable().skip(1).subscribe(
        [&](float v) { seen.emplace_back(v, slider->value()); });

    slider->setValue(0.1);
    slider->setValue(0.3, true); // clamped on the slider, not in the stream
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0].first, 0.1f);
    EXPECT_DOUBLE_EQ(seen[0].second, 0.0) << "emitted before the slider took the value";
    EXPECT_FLOAT_EQ(seen[1].first, 0.3f);
    // The slider still holds the 0.1 from the first call while 0.3 is being emitted. A subscriber
    // that needs the new value must use the one it is given.
    EXPECT_DOUBLE_EQ(seen[1].second, 0.1);
    EXPECT_DOUBLE_EQ(slider->value(), 0.2);

    // A late subscriber gets the last value set.
    float last = -1;
    // Disposed straight away, since the replay has already happened during the subscription. It
    // gives 0.3 as it was set, not the clamped 0.2.
    slider->valueObservable().subscribe([&](float v) { last = v; })->dispose();
    EXPECT_FLOAT_EQ(last, 0.3f);

    // The viewer's drag goes the same way.
    auto root = View::create({0, 0, 200, 30});
    root->addSubview(slider);
    slider->setMaximumValue(1);
    slider->setValue(0);
    // Setting the value to 0 was emitted too; without this the list would not be empty even if the
    // drag reported nothing.
    seen.clear();
    // Starts near the left end, where the thumb rests at value 0, and stops at about three
    // quarters of the width. The check asks only for more than half and so does not depend on the
    // exact thumb geometry.
    TouchSimulator(root).drag({6, 15}, {150, 15});
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back().first, 0.5f);
    sub->dispose();
}

TEST(ZelSliderTest, BufferBarLiesOnTheTrackAndRedrawsOnlyOnChange) {
    zel::test::SimPlatform sim;
    auto slider = ZelSlider::create({0, 0, 204, 30});
    slider->setBufferViewColor(Color::rgba(1, 0, 0)); // no bar yet: lost
    slider->setBufferValue(0.5f);
    auto bar = slider->bufferView();
    ASSERT_TRUE(bar);
    // The track runs from 2 to 202, so 0.5 of its 200 points is 100.
    EXPECT_EQ(bar->frame(), (Rect{2, 14, 100, 2}));
    EXPECT_EQ(bar->backgroundColor(), Color::whiteColor());
    // Half the track height of 2, which rounds the ends of the bar.
    EXPECT_EQ(bar->layer().cornerRadius, 1.0);
    EXPECT_EQ(bar->superview(), slider);
    EXPECT_EQ(bar->autoresizingMask(), unsigned(flexibleWidth | flexibleRightMargin));

    // Each step writes a buffer value after moving the bar away: a redraw puts it back.
    struct Step {
        const char* what;
        std::optional<float> value;
        std::optional<Rect> expected; // none: the bar stays where it was put
    };
    // The order of the steps matters, as each value is compared with the one before. The second
    // 0.25 redraws only because "none" was stored in between. Values that are not finite leave the
    // bar alone, while 1.5 is not limited to the track: 200 * 1.5 = 300.
    const Step steps[] = {
        {"same value", 0.5f, std::nullopt},
        {"new value", 0.25f, Rect{2, 14, 50, 2}},
        {"none", std::nullopt, std::nullopt},
        {"after none", 0.25f, Rect{2, 14, 50, 2}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {"infinite", std::numeric_limits<float>::infinity(), std::nullopt},
        {"above one", 1.5f, Rect{2, 14, 300, 2}},
    };
    // A frame that no buffer value here produces, so an untouched bar can be told from a redrawn
    // one.
    const Rect moved{0, 0, 7, 7};
    for (const auto& step : steps) {
        bar->setFrame(moved);
        slider->setBufferValue(step.value);
        EXPECT_EQ(bar->frame(), step.expected.value_or(moved)) << step.what;
    }
    EXPECT_EQ(slider->bufferView(), bar) << "one bar for the slider's life";

    slider->setBufferViewColor(Color::rgba(0, 1, 0));
    EXPECT_EQ(slider->bufferViewColor(), Color::rgba(0, 1, 0));
}

TEST(ZelSliderTest, NoBarForAValueThatIsNotANumberAndTheRadiusOfItsCreationStays) {
    zel::test::SimPlatform sim;
    auto slider = ZelSlider::create({0, 0, 104, 20});
    slider->setBufferValue(std::numeric_limits<float>::quiet_NaN());
    // An explicit redraw must not make the bar either while the value is not a number.
    slider->draw(slider->bounds());
    EXPECT_FALSE(slider->bufferView());

    slider->trackRectHeight = 4;
    slider->setBufferValue(1.0f);
    ASSERT_TRUE(slider->bufferView());
    // The track is 104 - 4 = 100 points wide and lies at (20 - 4) / 2 = 8.
    EXPECT_EQ(slider->bufferView()->frame(), (Rect{2, 8, 100, 4}));
    slider->trackRectHeight = 8;
    slider->setFrame({0, 0, 204, 20});
    slider->draw(slider->bounds()); // a redraw lays the bar out again
    EXPECT_EQ(slider->bufferView()->frame(), (Rect{2, 6, 200, 8}));
    // The frame follows the new track height of 8, but the radius is still half of the 4 that
    // applied when the bar was made.
    EXPECT_EQ(slider->bufferView()->layer().cornerRadius, 2.0);
}

TEST(ZelSliderTest, AZeroSizedSliderNeverReportsAValueThatIsNotFinite) {
    zel::test::SimPlatform sim;
    auto root = View::create({0, 0, 100, 40});
    // With no width, turning a touch position into a fraction could divide by zero and put NaN or
    // infinity into the stream.
    auto slider = ZelSlider::create({0, 0, 0, 0});
    root->addSubview(slider);
    std::vector<float> seen;
    auto sub = slider->valueObservable().subscribe([&](float v) { seen.push_back(v); });
    auto touch = TouchSimulator(root);
    touch.drag({0, 0}, {50, 0});
    slider->setBufferValue(0.5f);
    // The list holds at least the value replayed on subscribing, so the loop checks something even
    // if the drag emits nothing.
    for (float v : seen)
        EXPECT_TRUE(std::isfinite(v)) << v;
    ASSERT_TRUE(slider->bufferView());
    EXPECT_TRUE(std::isfinite(slider->bufferView()->frame().width()));
    sub->dispose();
}

// The value often comes before the layer is laid out: the bar must follow the slider's later
// widths at the next layout, not run past the track until a redraw.
TEST(ZelSliderTest, TheBarStaysOnTheTrackWhenTheSliderIsResizedAfterTheValue) {
    zel::test::SimPlatform sim;
    struct Case {
        const char* name;
        double from, to;
        float value;
    } cases[] = {
        {"narrower", 323, 160, 1.0f},    {"narrower, half", 323, 160, 0.5f},
        {"wider", 160, 323, 1.0f},       {"wider, half", 160, 323, 0.5f},
        {"from no width", 0, 160, 1.0f}, {"from no width, half", 0, 160, 0.5f},
    };
    // Each row sets the value at the old width and resizes afterwards. Starting from no width
    // matters most: the old bar has no usable length to scale, so its frame has to be computed
    // anew from the value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto slider = ZelSlider::create({0, 0, c.from, 30});
        slider->setBufferValue(c.value);
        // The new x of 56 must not show up in the bar, whose frame is relative to the slider.
        slider->setFrame({56, 0, c.to, 30});
        // Only a layout is run, with no call to draw, so the bar must be placed during layout.
        slider->layoutIfNeeded();
        auto bar = slider->bufferView();
        ASSERT_TRUE(bar);
        const Rect track = slider->trackRect(slider->bounds());
        EXPECT_GE(bar->frame().minX(), track.minX());
        EXPECT_LE(bar->frame().maxX(), track.maxX());
        // For 323 to 160 at 0.5 the bar was 319 * 0.5 = 159.5 points wide and must now be 156 *
        // 0.5 = 78.
        EXPECT_EQ(bar->frame(), (Rect{2, 14, (c.to - 4) * c.value, 2}));
    }
}
