/*
 * Checks which colour of a skin reaches which part of each control, and what is used when the skin
 * has none. Every control passes through the same colour call as a plain view, and the result is
 * read back from its properties and, for slider thumbs, from the pixels of the drawn image.
 * Colouring acts only on what exists at that moment: a slider's buffer bar has to be made by a
 * buffer value first, and thumb sizes have to be set before the call.
 */
#include "zel/controls/ZelPlayerControlsColorer.hpp"

#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

// Five different colours, one for each skin field the colourer uses, so that a mix-up of two
// fields shows as a wrong colour.
const Color red = Color::rgba(1, 0, 0), green = Color::rgba(0, 1, 0), blue = Color::rgba(0, 0, 1);
const Color yellow = Color::rgba(1, 1, 0), cyan = Color::rgba(0, 1, 1);

ZelPlayerColors skin() {
    ZelPlayerColors colors;
    colors.label = red;
    colors.iconButtonPrimary = green;
    colors.slider = blue;
    colors.sliderBackground = yellow;
    colors.sliderSeekbarBuffer = cyan;
    colors.toggleButtonPrimary = Color::black(); // not used by the colourer
    return colors;
}

// One control of each kind. The plain slider and the plain view are there to show that the
// colourer leaves other kinds alone.
struct Controls {
    std::shared_ptr<Button> button = Button::create();
    std::shared_ptr<ZelMultistateButton> multistate = ZelMultistateButton::create();
    std::shared_ptr<Label> label = Label::create();
    std::shared_ptr<ZelSlider> slider = ZelSlider::create({0, 0, 100, 30});
    std::shared_ptr<ProgressView> progress = ProgressView::create();
    std::shared_ptr<Slider> plainSlider = Slider::create();
    std::shared_ptr<View> view = View::create();

    // The colourer receives a bare View reference for each control, so it has to tell the kinds
    // apart by the runtime type.
    void colorAll(ZelPlayerControlsColorer& colorer) {
        for (View* v :
             std::initializer_list<View*>{button.get(), multistate.get(), label.get(), slider.get(),
                                          progress.get(), plainSlider.get(), view.get()})
            colorer.color(*v);
    }
};

} // namespace

TEST(ZelPlayerControlsColorerTest, NothingChangesWhileConfigColoursAreNotWanted) {
    zel::test::SimPlatform sim;
    ZelPlayerControlsColorer colorer;
    EXPECT_FALSE(colorer.colorScheme.colors);
    EXPECT_FALSE(colorer.colorScheme.shouldUseConfigColors);
    EXPECT_EQ(colorer.defaultColor, Color::whiteColor());
    // A full skin with the flag off: the flag alone must be enough to stop the colouring.
    colorer.colorScheme = {skin(), false};
    Controls c;
    // Makes the buffer bar, which starts out white. Without a bar there would be no colour to read
    // back below.
    c.slider->setBufferValue(0.5f);
    c.colorAll(colorer);
    EXPECT_FALSE(c.button->hasOwnTintColor());
    EXPECT_FALSE(c.multistate->hasOwnTintColor());
    EXPECT_FALSE(c.label->hasOwnTintColor());
    EXPECT_EQ(c.label->textColor(), Color::black());
    EXPECT_FALSE(c.slider->thumbTintColor);
    EXPECT_FALSE(c.slider->thumbImage(controlNormal));
    EXPECT_EQ(c.slider->bufferViewColor(), Color::whiteColor());
    EXPECT_FALSE(c.progress->progressTintColor);
}

TEST(ZelPlayerControlsColorerTest, EachControlTakesItsSkinColourOrItsFallback) {
    zel::test::SimPlatform sim;
    // The expected colours stand in the order of the fields. In the full skin the thumb's tint is
    // the icon button green, while the drawn thumb is the slider blue.
    struct Case {
        const char* what;
        std::optional<ZelPlayerColors> colors;
        Color button, label, thumbTint, thumb, minimumTrack, buffer, maximumTrack, progress,
            progressTrack;
    };
    const Color white = Color::whiteColor();
    // A skin whose fields are all empty has to give the same fallbacks as no skin. They are not
    // all white: the track before the thumb is dark grey and the buffer bar light grey.
    const Case cases[] = {
        {"no colours", std::nullopt, white, white, white, white, Color::darkGray(),
         Color::lightGray(), white, white, white},
        {"empty skin", ZelPlayerColors{}, white, white, white, white, Color::darkGray(),
         Color::lightGray(), white, white, white},
        {"full skin", skin(), green, red, green, blue, blue, cyan, yellow, blue, yellow},
    };
    for (const auto& c : cases) {
        ZelPlayerControlsColorer colorer;
        colorer.colorScheme = {c.colors, true};
        Controls controls;
        // Must come before the colouring, since a colour given to a slider without a bar is lost.
        controls.slider->setBufferValue(0.5f);
        controls.colorAll(colorer);
        EXPECT_EQ(controls.button->tintColor(), c.button) << c.what;
        EXPECT_EQ(controls.multistate->tintColor(), c.button) << c.what;
        EXPECT_EQ(controls.label->textColor(), c.label) << c.what;
        EXPECT_EQ(controls.label->tintColor(), c.label) << c.what;
        const auto& s = *controls.slider;
        EXPECT_EQ(s.thumbTintColor, c.thumbTint) << c.what;
        EXPECT_EQ(s.minimumTrackTintColor, c.minimumTrack) << c.what;
        EXPECT_EQ(s.bufferViewColor(), c.buffer) << c.what;
        EXPECT_EQ(s.maximumTrackTintColor, c.maximumTrack) << c.what;
        // Each thumb picture belongs to one control state, so both are fetched and measured.
        for (unsigned state : {unsigned(controlNormal), unsigned(highlighted)}) {
            auto thumb = s.thumbImage(state);
            ASSERT_TRUE(thumb) << c.what;
            // The slider's own default thumb sizes, in points.
            double side = state == controlNormal ? 12 : 16;
            EXPECT_EQ(thumb->size(), (Size{side, side})) << c.what;
            EXPECT_EQ(thumb->scale(), Screen::scale());
            // Pixels are addressed in device pixels, not points: at a scale of 2 a 12-point thumb
            // is 24 pixels wide and its middle is pixel 12.
            int middle = int(side * thumb->scale() / 2);
            EXPECT_EQ(thumb->pixelAt(middle, middle), c.thumb) << c.what;
            EXPECT_EQ(thumb->pixelAt(0, 0).alpha, 0) << "a circle, clear in the corners";
        }
        EXPECT_EQ(controls.progress->progressTintColor, c.progress) << c.what;
        EXPECT_EQ(controls.progress->trackTintColor, c.progressTrack) << c.what;
        // Neither a plain slider nor a plain view is coloured.
        EXPECT_FALSE(controls.plainSlider->thumbTintColor) << c.what;
        EXPECT_FALSE(controls.plainSlider->hasOwnTintColor()) << c.what;
        EXPECT_FALSE(controls.view->hasOwnTintColor()) << c.what;
        EXPECT_FALSE(controls.view->backgroundColor()) << c.what;
    }
}

TEST(ZelPlayerControlsColorerTest, ThumbsFollowTheSliderSizesAndABarMadeLaterIsWhite) {
    zel::test::SimPlatform sim;
    ZelPlayerControlsColorer colorer;
    colorer.colorScheme = {skin(), true};
    auto slider = ZelSlider::create({0, 0, 100, 30});
    // Set before the colouring, which draws the thumbs at the sizes it finds then.
    slider->thumbSizeNormal = 20;
    slider->thumbSizeHighlighted = 0; // no picture can be drawn: the platform's thumb shows
    colorer.color(*slider);
    EXPECT_EQ(slider->thumbImage(controlNormal)->size(), (Size{20, 20}));
    // Asking for the highlighted picture returns the normal one, so a missing picture has to be
    // recognised by comparing the two, not by an empty result.
    EXPECT_EQ(slider->thumbImage(highlighted), slider->thumbImage(controlNormal))
        << "no own highlighted thumb: the normal one stands in";

    // The first buffer value makes the bar only now, after the colouring. The skin's cyan was not
    // kept for it, so the slider has to be coloured again once the bar exists.
    slider->setBufferValue(0.3f);
    EXPECT_EQ(slider->bufferViewColor(), Color::whiteColor());
}
