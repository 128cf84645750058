/*
 * Adds a buffer bar and a value relay to the platform slider. The bar is created on the first
 * finite buffer value, and later changes, drawing and layout passes all go through
 * updateBufferView to place it again. Its vertical position uses the same formula as trackRect,
 * which keeps it on the track.
 */
#include "zel/controls/ZelSlider.hpp"

#include <cmath>

namespace zel {

using namespace platform::ui;

void ZelSlider::setValue(double value, bool animated) {
    // The relay receives the value as requested, narrowed to float, before the base slider takes
    // it.
    valueRelay_.accept(float(value));
    Slider::setValue(value, animated);
}

void ZelSlider::setBufferValue(std::optional<float> value) {
    // NaN never equals itself, so it always counts as a change and is then ignored.
    bool changed = !bufferValue_ || !value || *value != *bufferValue_;
    bufferValue_ = value;
    if (changed)
        updateBufferView();
}

std::optional<Color> ZelSlider::bufferViewColor() const {
    return bufferView_ ? bufferView_->backgroundColor() : std::nullopt;
}

void ZelSlider::setBufferViewColor(std::optional<Color> color) {
    // Only an existing bar takes the colour; a bar created later starts out white.
    if (bufferView_)
        bufferView_->setBackgroundColor(color);
}

Rect ZelSlider::trackRect(const Rect& bounds) const {
    Rect platform = Slider::trackRect(bounds);
    return {platform.minX(), (frame().height() - trackRectHeight) * 0.5, platform.width(),
            trackRectHeight};
}

void ZelSlider::draw(const Rect& rect) {
    Slider::draw(rect);
    updateBufferView();
}

void ZelSlider::layoutSubviews() {
    Slider::layoutSubviews();
    if (bufferView_)
        updateBufferView();
}

void ZelSlider::updateBufferView() {
    // Without a finite value no bar is created, and an existing one keeps its frame.
    if (!bufferValue_ || !std::isfinite(*bufferValue_))
        return;
    if (!bufferView_) {
        bufferView_ = View::create();
        bufferView_->layer().cornerRadius = trackRectHeight * 0.5;
        bufferView_->setBackgroundColor(Color::whiteColor());
        insertSubviewAt(bufferView_, 1);
        bufferView_->setAutoresizingMask(flexibleWidth | flexibleRightMargin);
    }
    Rect frame = this->frame();
    // The value is a fraction of the width left after 2 pt on each side: a slider 104 wide at 0.5
    // gives a bar 50 wide starting at 2. It is not clamped here, so callers keep it within 0 to 1.
    bufferView_->setFrame({2.0, (frame.height() - trackRectHeight) * 0.5,
                           (frame.width() - 4.0) * double(*bufferValue_), trackRectHeight});
}

} // namespace zel
