/*
 * Holds the logic of three controls: a slider, a progress bar and an activity indicator. The
 * slider maps between value and thumb position with thumbRect and valueAt, which must stay
 * inverses of each other, and its tracking methods turn touches into values and actions. The
 * indicator ties its visibility to whether it is animating.
 */
#include "zel/platform/ui/Slider.hpp"

#include <algorithm>

namespace zel::platform::ui {

// Sends no action; only the tracking methods report changes. The clamp needs minimum <= maximum,
// which the two limit setters keep up.
void Slider::setValue(double value, bool) {
    value_ = std::clamp(value, minimum_, maximum_);
    setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
    minimum_ = v;
    // Pushes the other limit along instead of refusing: on a range of 0 to 1, a minimum of 5 makes
    // both limits 5, and the value follows through setValue.
    maximum_ = std::max(maximum_, v);
    setValue(value_);
}

void Slider::setMaximumValue(double v) {
    maximum_ = v;
    minimum_ = std::min(minimum_, v);
    setValue(value_);
}

void Slider::setThumbImage(ImagePtr image, unsigned state) {
    if (image)
        thumbs_[state] = std::move(image);
    else
        thumbs_.erase(state);
    setNeedsDisplay();
}

ImagePtr Slider::thumbImage(unsigned state) const {
    // A state without an image of its own falls back to the normal one; null means that neither is
    // set.
    auto found = thumbs_.find(state);
    if (found == thumbs_.end())
        found = thumbs_.find(controlNormal);
    return found == thumbs_.end() ? nullptr : found->second;
}

Size Slider::thumbSize() const {
    auto image = currentThumbImage();
    return image ? image->size() : Size{28, 28};
}

Rect Slider::trackRect(const Rect& b) const {
    return {b.minX(), b.midY() - 1, b.width(), 2};
}

Rect Slider::thumbRect(const Rect&, const Rect& track, double value) const {
    Size t = thumbSize();
    double span = maximum_ - minimum_;
    double fraction = span > 0 ? (value - minimum_) / span : 0;
    // The thumb travels only the track's width less its own, so it never sticks out at the end of
    // a track wider than itself. On a track 200 wide from 0, a thumb of 28 at a quarter of the
    // range starts at 43.
    double x = track.minX() + fraction * std::max(0.0, track.width() - t.width);
    return {x, track.midY() - t.height / 2, t.width, t.height};
}

double Slider::valueAt(double x) const {
    Rect track = trackRect(bounds());
    // Keeps the division defined when the track is no wider than the thumb.
    double usable = std::max(1e-9, track.width() - thumbSize().width);
    // Takes x as the thumb's centre: in the example of thumbRect, 57 less 14 is 43, and 43 / 172
    // gives 0.25 again.
    double fraction = std::clamp((x - track.minX() - thumbSize().width / 2) / usable, 0.0, 1.0);
    return minimum_ + fraction * (maximum_ - minimum_);
}

bool Slider::beginTracking(const Touch& touch) {
    Rect thumb = thumbRect(bounds(), trackRect(bounds()), value_);
    Point p = touch.location(this);
    // The thumb takes touches a little outside its image, as on the platform.
    Rect grab = thumb.inset({-10, -10, -10, -10});
    // endTracking compares against this to tell whether the drag changed anything.
    valueAtTouchDown_ = value_;
    return grab.contains(p);
}

void Slider::endTracking(const Touch*) {
    // A slider that is not continuous reports once, when the finger lifts.
    if (!isContinuous && value_ != valueAtTouchDown_)
        sendActions(valueChanged);
}

bool Slider::continueTracking(const Touch& touch) {
    // The value follows the finger's position itself, not the distance it has moved since
    // touch-down.
    double v = valueAt(touch.location(this).x);
    if (v != value_) {
        setValue(v, false);
        if (isContinuous)
            sendActions(valueChanged);
    }
    return true;
}

void ProgressView::setProgress(double progress, bool) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorStyle style) {
    auto v = View::make<ActivityIndicatorView>(Rect{}, style);
    Size s = v->intrinsicContentSize();
    v->setFrame({{0, 0}, s});
    // A new indicator is hidden until startAnimating shows it.
    v->setHidden(true);
    return v;
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // Applies at once to an indicator already at rest. Passing false does not show a hidden one
    // again.
    if (hides && !animating_)
        setHidden(true);
}

Size ActivityIndicatorView::intrinsicContentSize() const {
    bool large =
        style_ == ActivityIndicatorStyle::large || style_ == ActivityIndicatorStyle::whiteLarge;
    return large ? Size{37, 37} : Size{20, 20};
}

} // namespace zel::platform::ui
