/*
 * Shows the image that belongs to the current cast state. create() fills the button and registers
 * it with the shared context, whose state changes then arrive in show().
 */
#include "zel/platform/cast/CastButton.hpp"

namespace zel::platform::cast {

std::shared_ptr<CastButton> CastButton::create(const ui::Rect& frame) {
    auto button = View::make<CastButton>(frame);
    button->setUpContent();
    button->startFollowingCastState();
    return button;
}

void CastButton::startFollowingCastState() {
    auto context = CastContext::sharedInstance();
    if (!context)
        return;
    auto self = std::static_pointer_cast<CastButton>(shared());
    // The listener pointer shares ownership with the button itself, so no separate listener object
    // exists.
    context->addListener(
        std::shared_ptr<CastContextListener>(self, static_cast<CastContextListener*>(self.get())));
    show(context->castState());
}

void CastButton::setImage(ui::ImagePtr image, CastState state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    // Only the image of the state on display needs a redraw; others wait in the map.
    if (state == state_)
        show(state);
}

void CastButton::castContextDidChangeCastState(CastContext&, CastState state) {
    show(state);
}

void CastButton::show(CastState state) {
    state_ = state;
    const auto found = images_.find(state);
    Button::setImage(found == images_.end() ? nullptr : found->second);
}

} // namespace zel::platform::cast
