#include "zel/cast/ZelCastButton.hpp"

namespace zel {

std::shared_ptr<ZelCastButton> ZelCastButton::create(const platform::ui::Rect& frame) {
    auto button = View::make<ZelCastButton>(frame);
    button->setUpContent();
    button->startFollowingCastState();
    return button;
}

} // namespace zel
