/*
 * Checks how a button measures and places its parts and how a slider turns touches into values and
 * events. The button half compares sizes and frames with sums over the measured title, so no font
 * metrics are written down. The slider half sends simulated touches through a root view and logs
 * events in order; its steps build on each other, as each drag starts where the last one left the
 * thumb.
 */
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

TEST(ControlsTest, ButtonSizesFromContentAndPlacesTitleAndImageByTheirInsets) {
    SimPlatform sim;
    auto button = Button::create();
    auto font = Font::namedOrSystem("RobotoCondensed-Bold", 12);
    button->titleLabel()->setFont(font);
    button->setTitle("LIVE");
    button->setImage(Image::make({20, 20}));
    button->setContentEdgeInsets({4, 6, 4, 6});
    button->imageEdgeInsets = {5, 0, 5, 0};
    button->titleEdgeInsets = {0, -5, 0, 5};
    Size title = button->titleLabel()->intrinsicContentSize();
    // A title that measured zero would let the sums below hold without proving anything, so the
    // test stops here.
    ASSERT_GT(title.width, 0);
    // Title and image insets move the parts without changing the size.
    EXPECT_EQ(button->intrinsicContentSize(),
              (Size{20 + title.width + 12, std::max(20.0, title.height) + 8}));

    // The content is centred on (50, 20). The 20-point image would span y 10 to 30; its insets of
    // 5 at top and bottom leave 15 to 25, hence height 10.
    button->setFrame({0, 0, 100, 40});
    button->layoutIfNeeded();
    // Left edge of image and title taken together as one centred group. The title insets of -5 and
    // 5 then shift the title 5 points left and keep its width.
    double left = 50 - (20 + title.width) / 2;
    EXPECT_EQ(button->imageView()->frame(), Rect(left, 15, 20, 10));
    EXPECT_EQ(button->titleLabel()->frame(),
              Rect(left + 20 - 5, 20 - title.height / 2, title.width, title.height));

    // Per-state content: the highlighted image is shown while highlighted, and the size follows.
    button->setImage(Image::make({30, 30}), highlighted);
    button->setHighlighted(true);
    EXPECT_EQ(button->currentImage()->size(), (Size{30, 30}));
    EXPECT_EQ(button->intrinsicContentSize().width, 30 + title.width + 12);
    button->setHighlighted(false);
    button->setTitle(std::nullopt);
    // With no title only the image and the content insets count: 20 + 12 by 20 + 8.
    EXPECT_EQ(button->intrinsicContentSize(), (Size{32, 28}));
    EXPECT_TRUE(button->titleLabel()->isHidden());

    // A narrow button shortens the title, not the image.
    button->setTitle("A much longer title");
    button->setFrame({0, 0, 60, 40});
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().width(), 20);
    EXPECT_EQ(button->titleLabel()->frame().width(), 60 - 12 - 20);
}

namespace {

class ThickTrackSlider : public Slider {
public:
    // Insets the track by 10 at both ends: bounds 228 wide give a track from 10 to 218, so 208
    // points.
    Rect trackRect(const Rect& b) const override {
        return {b.minX() + 10, b.midY() - 2, b.width() - 20, 4};
    }

protected:
    // View::make builds the object and needs this friendship to reach the protected constructor.
    friend class View;
    explicit ThickTrackSlider(const Rect& frame) : Slider(frame) {}
};

} // namespace

TEST(ControlsTest, SliderTracksItsThumbAlongTheTrackRect) {
    SimPlatform sim;
    auto root = View::create({0, 0, 400, 100});
    auto slider = Slider::create({0, 0, 228, 31});
    root->addSubview(slider);
    slider->setMaximumValue(10);
    std::vector<std::pair<unsigned, double>> events;
    slider->addAction([&](Control&, unsigned e) { events.emplace_back(e, slider->value()); },
                      valueChanged | touchUpInside | touchUpOutside | touchDown);
    TouchSimulator touches(root);

    // Away from the thumb nothing happens.
    touches.tap({200, 15});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(slider->value(), 0);

    // The 28-point default thumb sits at 0..28; the usable track is 200 points.
    auto t = touches.touchDown({14, 15});
    EXPECT_TRUE(slider->isTracking());
    touches.moveTo(t, {114, 15});
    // 100 of the 200 usable points, on a range of 0 to 10, is 5.
    EXPECT_DOUBLE_EQ(slider->value(), 5);
    touches.moveTo(t, {500, 15});
    EXPECT_DOUBLE_EQ(slider->value(), 10) << "clamped to the maximum";
    touches.release(t);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, touchDown);
    EXPECT_EQ(events[1], std::make_pair(unsigned(valueChanged), 5.0));
    EXPECT_EQ(events[2], std::make_pair(unsigned(valueChanged), 10.0));
    EXPECT_EQ(events[3].first, touchUpOutside) << "released beyond the end";

    events.clear();
    slider->isContinuous = false;
    // The value is 10, so the thumb spans 200 to 228 and is gripped at its centre. Moving back 100
    // points gives 5.
    t = touches.touchDown({214, 15});
    touches.moveTo(t, {114, 15});
    touches.release(t);
    EXPECT_EQ(slider->value(), 5);
    ASSERT_EQ(events.size(), 3u) << "one value event at the end while not continuous";
    EXPECT_EQ(events[1], std::make_pair(unsigned(valueChanged), 5.0));
    slider->setEnabled(false);
    events.clear();
    touches.drag({114, 15}, {14, 15});
    EXPECT_EQ(slider->value(), 5);
    EXPECT_TRUE(events.empty());

    auto thick = View::make<ThickTrackSlider>(Rect{0, 40, 228, 31});
    root->addSubview(thick);
    thick->setMaximumValue(10);
    thick->setThumbImage(Image::make({12, 12}));
    thick->setThumbImage(Image::make({16, 16}), highlighted);
    Rect track = thick->trackRect(thick->bounds());
    // The 12-point thumb ends flush with the track: 218 - 12 = 206, and 15.5 - 6 = 9.5 centres it
    // vertically.
    EXPECT_EQ(thick->thumbRect(thick->bounds(), track, 10), Rect(206, 9.5, 12, 12));
    t = touches.touchDown(*thick, {16, 15.5});
    EXPECT_EQ(thick->currentThumbImage()->size(), (Size{16, 16})) << "highlighted thumb";
    // x = 114 is the middle of the track (10 + 208 / 2), which means half the range whatever the
    // thumb's width. The simulator takes root coordinates, hence the conversion.
    touches.moveTo(t, thick->convertTo(Point{10 + 8 + 96, 15.5}, root.get()));
    EXPECT_DOUBLE_EQ(thick->value(), 5) << "the overridden track sets the scale";
    touches.release(t);
    EXPECT_EQ(thick->currentThumbImage()->size(), (Size{12, 12}));
}
