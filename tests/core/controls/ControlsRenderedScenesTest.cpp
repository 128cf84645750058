/*
 * Draws small scenes of controls into bitmaps, compares each with a named golden image and then
 * checks single pixels, images or frames. The golden comparison covers the whole picture, while
 * the probes spell out which colours and positions matter. Scenes are laid out in points and
 * rendered at two pixels per point, so probes pass through at(), which converts between the two.
 */
#include "GoldenImage.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/controls/ZelGradientView.hpp"
#include "zel/controls/ZelImageTextControl.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlsColorer.hpp"
#include "zel/controls/ZelPlayerSettingsOverlaySelectionView.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel;
using namespace zel::platform::ui;
using zel::test::matchesGolden;

namespace {

constexpr double scale = 2;

// The controls as they stand over the picture, drawn at 2x on a dark backdrop.
class ControlsRenderedScenesTest : public ::testing::Test {
protected:
    // The tests blend their expected colours from this same backdrop, so a change here has to be
    // made in their backdrop constants as well.
    std::shared_ptr<View> scene(double w, double h) {
        auto root = View::create({0, 0, w, h});
        root->setBackgroundColor(Color::rgba(0.12, 0.14, 0.2));
        return root;
    }
    // Takes a point in root coordinates and truncates to a pixel: 99.75 gives pixel 199, the last
    // of a 100-point scene. The point 100 itself would already lie outside the bitmap.
    static Color at(const Bitmap& b, Point p) {
        return b.pixelAt(int(p.x * scale), int(p.y * scale));
    }
    // Compares each channel on its own, alpha included. The default tolerance of 0.04 is about 10
    // of 255 levels, which leaves room for rounding in the blending.
    static ::testing::AssertionResult near(const Color& seen, const Color& expected,
                                           double tolerance = 0.04) {
        if (std::abs(seen.red - expected.red) <= tolerance &&
            std::abs(seen.green - expected.green) <= tolerance &&
            std::abs(seen.blue - expected.blue) <= tolerance &&
            std::abs(seen.alpha - expected.alpha) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "saw " << seen.hexString() << ", expected " << expected.hexString();
    }
    // Returns null for an unknown name, which callers have to check. As a template the image
    // supplies only its shape, and the tint colour set on the control supplies the colour.
    static ImagePtr templateImage(const std::string& name) {
        auto image = Image::named(name);
        return image ? image->withRenderingMode(ImageRenderingMode::alwaysTemplate) : nullptr;
    }

    zel::test::SimPlatform sim;
};

} // namespace

TEST_F(ControlsRenderedScenesTest, SliderShowsItsBufferBetweenTrackAndThumb) {
    auto root = scene(240, 80);
    const Color played = Color::rgba(0.9, 0.2, 0.25), rest = Color::white(1, 0.3),
                buffered = Color::white(1, 0.7);
    ZelPlayerControlsColorer colorer;
    ZelPlayerColors skin;
    skin.slider = played;
    skin.sliderBackground = rest;
    skin.sliderSeekbarBuffer = buffered;
    skin.iconButtonPrimary = played;
    colorer.colorScheme = {skin, true};

    // A progress slider in the skin and a volume slider left in the platform's look.
    auto progress = ZelSlider::create({20, 10, 200, 30});
    progress->setValue(0.3);
    progress->setBufferValue(0.65f);
    // Only the progress slider goes through the colourer, and the scheme has to be set before this
    // call.
    colorer.color(*progress);
    auto volume = ZelSlider::create({20, 45, 200, 30});
    volume->setValue(0.5);
    volume->setBufferValue(0.8f);
    root->addSubview(progress);
    root->addSubview(volume);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "zel-slider-buffer"));

    Rect track = progress->trackRect(progress->bounds());
    Rect thumb = progress->thumbRect(progress->bounds(), track, 0.3);
    EXPECT_EQ(thumb.size, (Size{12, 12})) << "the colourer's thumb";
    // The track and thumb rectangles are in the slider's own coordinates; adding its origin (20,
    // 10) gives root coordinates for the probe.
    auto inProgress = [&](double x) { return Point{20 + x, 10 + track.midY()}; };
    const Color backdrop = Color::rgba(0.12, 0.14, 0.2);
    EXPECT_TRUE(near(at(b, inProgress(thumb.minX() / 2)), played));
    EXPECT_TRUE(near(at(b, inProgress(thumb.midX())), played)) << "the thumb";
    // Beyond the thumb the bar lies over the maximum track, up to 65 % of 196 points.
    EXPECT_TRUE(near(
        at(b, inProgress(thumb.maxX() + 20)),
        Color::lerp(Color::lerp(backdrop, Color::whiteColor(), 0.3), Color::whiteColor(), 0.7)));
    // The buffer ends at 2 + 196 * 0.65 = 129.4, so ten points further on only the track is left:
    // 30 % white over the backdrop, a red of 0.12 + 0.88 * 0.3 = 0.384. Where the buffer covers
    // the track, a second blend with 70 % white raises that to about 0.815.
    EXPECT_TRUE(near(at(b, inProgress(2 + 196 * 0.65 + 10)),
                     Color::lerp(backdrop, Color::whiteColor(), 0.3)));
    // Above and below the thin track only the backdrop shows.
    EXPECT_TRUE(near(at(b, {20 + thumb.maxX() + 20, 10 + track.minY() - 2}), backdrop));
}

TEST_F(ControlsRenderedScenesTest, MultistateButtonsShowTheImageOfTheirState) {
    using State = ZelMultistateButtonState;
    struct Shown {
        State state;
        std::vector<std::pair<State, const char*>> images;
    };
    // Each button gets images for two states and is then put into the state named first. The last
    // row is in default_, for which it has no image.
    const Shown buttons[] = {
        {State::playing, {{State::playing, "pause"}, {State::paused, "play"}}},
        {State::paused, {{State::playing, "pause"}, {State::paused, "play"}}},
        {State::videoEnded, {{State::playing, "pause"}, {State::videoEnded, "replay"}}},
        {State::inline_, {{State::inline_, "fullscreen"}, {State::fullscreen, "fullscreen-back"}}},
        {State::fullscreen,
         {{State::inline_, "fullscreen"}, {State::fullscreen, "fullscreen-back"}}},
        {State::unmuted, {{State::muted, "volume-mute"}, {State::unmuted, "volume"}}},
        {State::muted, {{State::muted, "volume-mute"}, {State::unmuted, "volume"}}},
        {State::default_, {{State::muted, "volume-mute"}, {State::unmuted, "volume"}}},
    };
    // Eight 40-point buttons at a pitch of 48 with a margin of 8: the last one covers 344 to 384
    // of the 392 points.
    auto root = scene(8 * 48 + 8, 56);
    std::vector<std::shared_ptr<ZelMultistateButton>> made;
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto button =
            ZelMultistateButton::create({8 + 48.0 * double(i), 8, 40, 40}, ButtonType::system);
        button->setTintColor(Color::whiteColor());
        for (const auto& [state, name] : buttons[i].images) {
            auto image = templateImage(name);
            // ASSERT leaves the test here, so a missing image is reported by name and not passed
            // on to the button.
            ASSERT_TRUE(image) << name;
            button->setImageForMultiState(image, state);
        }
        button->setMultiState(buttons[i].state);
        root->addSubview(button);
        made.push_back(button);
    }
    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "zel-multistate-buttons"));

    EXPECT_FALSE(made.back()->image(controlNormal)) << "a button in its first state shows none";
    // The image shows what a tap would do, not the current state: a playing button carries
    // "pause".
    EXPECT_EQ(made[0]->image(controlNormal)->name(), "pause");
    EXPECT_EQ(made[1]->image(controlNormal)->name(), "play");
}

TEST_F(ControlsRenderedScenesTest, GradientsShadeFromTheirEdgeOrCentre) {
    auto root = View::create({0, 0, 300, 100});
    root->setBackgroundColor(Color::rgba(0.95, 0.8, 0.3));
    auto top = ZelGradientView::create(ZelGradientDirection::top, Color::black());
    auto bottom = ZelGradientView::create(ZelGradientDirection::bottom, Color::black());
    auto radial = ZelGradientView::create(ZelGradientDirection::radial, Color::black());
    top->setFrame({0, 0, 100, 100});
    bottom->setFrame({100, 0, 100, 100});
    radial->setFrame({200, 0, 100, 100});
    for (const auto& v : {top, bottom, radial})
        root->addSubview(v);

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "zel-gradients"));

    const Color ground = Color::rgba(0.95, 0.8, 0.3);
    // The colour of the ground under black of the given opacity: 0.8 leaves a red of 0.95 * 0.2 =
    // 0.19.
    auto shaded = [&](double blackAlpha) {
        return Color::lerp(ground, Color::black(), blackAlpha);
    };
    struct Probe {
        Point point;
        Color expected;
    };
    // The linear gradients fall from 0.8 at their edge through 0.4 in the middle to 0 at the far
    // side. The radial one starts at 0.4 in its centre, has 0.2 left at 25 of 50 points and stays
    // at 0 out in the corner. Offsets of 0.25 hit the middle of a pixel, which is half a point
    // wide.
    const Probe probes[] = {
        {{50, 0.25}, shaded(0.8)},   {{50, 50}, shaded(0.4)},   {{50, 99.75}, shaded(0)},
        {{150, 99.75}, shaded(0.8)}, {{150, 0.25}, shaded(0)},  {{250.25, 50.25}, shaded(0.4)},
        {{275, 50}, shaded(0.2)},    {{299.75, 50}, shaded(0)}, {{200.25, 0.25}, shaded(0)},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(at(b, p.point), p.expected, 0.03)) << p.point.x << "," << p.point.y;
}

TEST_F(ControlsRenderedScenesTest, OptionListWrapsTagsUnderItsCaption) {
    auto root = scene(220, 90);
    auto list = ZelPlayerSettingsOverlaySelectionView::create();
    root->addSubview(list);
    // Without this the view's initial frame would be turned into constraints that conflict with
    // those below.
    list->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Only the width, 220 - 20 = 200 points, and the top are fixed; the height is left to the
    // list.
    LayoutConstraint::activate(
        {list->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10),
         list->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -10),
         list->topAnchor().constraintEqualTo(root->topAnchor(), 10)});
    ZelPlayerSettingsOverlaySelectionView::Options options;
    const char* names[] = {"English", "Deutsch", "Français", "Italiano", "Español"};
    // Only index 1, "Deutsch", is marked as selected; the brightness checks below rely on that
    // index.
    for (std::size_t i = 0; i < std::size(names); ++i)
        options.push_back(std::make_shared<ZelMediaAudioTrackOption>(
            ZelMediaAudioTrack{std::to_string(i), "", i == 1, names[i]}));
    list->setOptions(options);
    list->collectionView()->reloadData();
    // The cells need their frames before they are drawn and measured.
    root->layoutIfNeeded();

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "zel-option-list"));

    auto collection = list->collectionView();
    // ASSERT, because the lines below ask for the cell at index 4.
    ASSERT_EQ(collection->numberOfItems(), 5u);
    EXPECT_GT(collection->cellForItem(4)->frame().minY(),
              collection->cellForItem(0)->frame().minY())
        << "the tags wrap";
    // The selected tag is written in white, the others in light grey.
    auto brightest = [&](std::size_t item) {
        // The cell's bounds are converted to the root, since the bitmap is addressed in root
        // coordinates.
        Rect r = collection->cellForItem(item)->convertTo(collection->cellForItem(item)->bounds(),
                                                          root.get());
        double best = 0;
        // Steps of half a point visit each pixel column once at 2x; the last 8 points on the right
        // are left out. Red alone will do as a measure of brightness for white and grey.
        for (double x = r.minX(); x < r.maxX() - 8; x += 0.5)
            for (double y = r.minY(); y < r.maxY(); y += 0.5)
                best = std::max(best, at(b, {x, y}).red);
        return best;
    };
    EXPECT_GT(brightest(1), 0.95);
    EXPECT_LT(brightest(0), 0.75);
}

TEST_F(ControlsRenderedScenesTest, ImageTextControlWritesItsTextOverItsImage) {
    auto root = scene(150, 70);
    auto normal = ZelImageTextControl::create({10, 5, 60, 60});
    auto pressed = ZelImageTextControl::create({80, 5, 60, 60});
    // Both controls get the same set-up, so the alpha set afterwards is the only difference in
    // their looks.
    for (const auto& control : {normal, pressed}) {
        control->setContentEdgeInsets({9, 9, 9, 9});
        control->imageView()->setImage(templateImage("replay"));
        control->imageView()->setContentMode(ContentMode::scaleAspectFit);
        control->setTintColor(Color::whiteColor());
        control->label()->setText("20");
        control->label()->setTextColor(Color::whiteColor());
        control->label()->setFont(getRoboto("RobotoCondensed-Bold", 11));
        root->addSubview(control);
    }
    pressed->setAlpha(0.6); // as while a finger is on it
    root->layoutIfNeeded();

    Bitmap b = Renderer::render(*root, scale);
    EXPECT_TRUE(matchesGolden(b, "zel-image-text-control"));

    // Nothing is drawn in the 9-point inset; the pressed control is dimmer.
    const Color backdrop = Color::rgba(0.12, 0.14, 0.2);
    // Walks in from the left edge at mid-height. 10 + 8.5 falls in the pixel from 18.5 to 19, the
    // last one before the content begins at 19.
    for (double d : {0.5, 4.0, 8.5})
        EXPECT_TRUE(near(at(b, {10 + d, 5 + 30}), backdrop)) << d;
    auto brightest = [&](double x0) {
        double best = 0;
        for (double x = x0; x < x0 + 60; x += 0.5)
            for (double y = 5; y < 65; y += 0.5)
                best = std::max(best, at(b, {x, y}).red);
        return best;
    };
    EXPECT_GT(brightest(10), 0.95);
    // White at an alpha of 0.6 over the backdrop reaches a red of 0.6 + 0.4 * 0.12 = 0.648, below
    // the limit, while the undimmed control gets close to 1.
    EXPECT_LT(brightest(80), 0.7);
}
