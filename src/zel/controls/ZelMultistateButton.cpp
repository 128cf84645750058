/*
 * Shows the image registered for the current state, so a change of either the state or its image
 * updates the button.
 */
#include "zel/controls/ZelMultistateButton.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<ZelMultistateButton> ZelMultistateButton::create(const Rect& frame,
                                                                 ButtonType type) {
    auto button = View::make<ZelMultistateButton>(frame, type);
    button->setUpContent();
    return button;
}

void ZelMultistateButton::setMultiState(ZelMultistateButtonState state) {
    if (state == multiState_)
        return;
    multiState_ = state;
    // A state with no image clears the button; otherwise the previous state's image would stay
    // visible.
    auto found = imagesForStates_.find(state);
    setImage(found == imagesForStates_.end() ? nullptr : found->second, controlNormal);
}

void ZelMultistateButton::setImageForMultiState(ImagePtr image, ZelMultistateButtonState state) {
    // Null removes the entry, so the map holds no null images.
    if (image)
        imagesForStates_[state] = image;
    else
        imagesForStates_.erase(state);
    if (state == multiState_)
        setImage(std::move(image), controlNormal);
}

} // namespace zel
