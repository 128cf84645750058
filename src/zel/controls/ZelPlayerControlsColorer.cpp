/*
 * Paints a control from the colour scheme held by the colorer. The overload for a plain view finds
 * the control's class and hands it to the matching typed overload, which returns at once unless
 * config colours are switched on and otherwise asks `pick` for its colours. The scheme must be set
 * before a control is passed in. Switching it off later restores nothing: controls already painted
 * keep their colours.
 */
#include "ZelPlayerControlsColorer.hpp"

#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/Label.hpp"

namespace zel {

using namespace platform::ui;

namespace {

// A filled circle of the thumb's diameter; none when no picture can be drawn at that size, so
// that the platform's own thumb shows.
ImagePtr thumbImage(float thumbSize, const Color& color) {
    return Image::filledCircle(double(thumbSize), color);
}

} // namespace

// The member pointer names the colour to read. The fallback serves both when there is no skin and
// when the skin omits that colour, so without a `slider` colour the thumb picture turns white but
// the minimum track dark grey.
Color ZelPlayerControlsColorer::pick(std::optional<Color> ZelPlayerColors::*member,
                                     const Color& fallback) const {
    if (!colorScheme.colors)
        return fallback;
    return ((*colorScheme.colors).*member).value_or(fallback);
}

void ZelPlayerControlsColorer::color(View& view) {
    // Overloads are chosen by static type, so the casts are needed: passing `view` itself would
    // call this function again without end.
    if (auto* button = dynamic_cast<Button*>(&view))
        color(*button);
    else if (auto* slider = dynamic_cast<ZelSlider*>(&view))
        color(*slider);
    else if (auto* label = dynamic_cast<Label*>(&view))
        color(*label);
    else if (auto* progress = dynamic_cast<ProgressView*>(&view))
        color(*progress);
}

void ZelPlayerControlsColorer::color(Button& button) {
    if (!active())
        return;
    button.setTintColor(pick(&ZelPlayerColors::iconButtonPrimary, defaultColor));
}

void ZelPlayerControlsColorer::color(Label& label) {
    if (!active())
        return;
    Color color = pick(&ZelPlayerColors::label, defaultColor);
    label.setTintColor(color);
    label.setTextColor(color);
}

void ZelPlayerControlsColorer::color(ZelSlider& slider) {
    if (!active())
        return;
    Color thumb = pick(&ZelPlayerColors::slider, defaultColor);
    slider.thumbTintColor = pick(&ZelPlayerColors::iconButtonPrimary, defaultColor);
    // The diameter is drawn into the picture, so each state needs a picture of its own.
    slider.setThumbImage(thumbImage(slider.thumbSizeNormal, thumb), controlNormal);
    slider.setThumbImage(thumbImage(slider.thumbSizeHighlighted, thumb), highlighted);
    slider.minimumTrackTintColor = pick(&ZelPlayerColors::slider, Color::darkGray());
    slider.setBufferViewColor(pick(&ZelPlayerColors::sliderSeekbarBuffer, Color::lightGray()));
    slider.maximumTrackTintColor = pick(&ZelPlayerColors::sliderBackground, defaultColor);
    slider.setNeedsDisplay();
}

void ZelPlayerControlsColorer::color(ProgressView& progressView) {
    if (!active())
        return;
    progressView.progressTintColor = pick(&ZelPlayerColors::slider, defaultColor);
    progressView.trackTintColor = pick(&ZelPlayerColors::sliderBackground, defaultColor);
    progressView.setNeedsDisplay();
}

} // namespace zel
