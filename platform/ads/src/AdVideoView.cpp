/*
 * Wraps the follower's newest frame as a picture, passing the frame along with its raw pixel
 * pointer.
 */
#include "AdVideoView.hpp"

namespace zel::platform::ads {

std::optional<ui::VideoPicture> AdVideoView::currentPicture() {
    auto frame = frames_.latest();
    if (!frame)
        return std::nullopt;
    return ui::VideoPicture{frame->width, frame->height, frame->stride, frame->pixels.get(), frame};
}

} // namespace zel::platform::ads
