/*
 * Shows a different image for each button state. The images are kept in a map by state, and the
 * base button is given the one for the current state whenever that state or its image is set.
 */
#include "zel/platform/cast/MultistateButton.hpp"

namespace zel::platform::cast {

std::shared_ptr<MultistateButton> MultistateButton::create(const ui::Rect& frame) {
    auto button = View::make<MultistateButton>(frame);
    button->setUpContent();
    return button;
}

void MultistateButton::setImage(ui::ImagePtr image, State state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    // An image for another state is only stored, and appears once setButtonState selects that
    // state.
    if (state == buttonState_)
        Button::setImage(imageForState(state));
}

ui::ImagePtr MultistateButton::imageForState(State state) const {
    const auto found = images_.find(state);
    return found == images_.end() ? nullptr : found->second;
}

void MultistateButton::setButtonState(State state) {
    buttonState_ = state;
    Button::setImage(imageForState(state));
}

} // namespace zel::platform::cast
