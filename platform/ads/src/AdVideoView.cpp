#include "AdVideoView.hpp"

#include "zel/platform/ui/GraphicsContext.hpp"

namespace zel::platform::ads {

std::uint64_t AdVideoView::pictureSequence() const {
    return player_ ? player_->videoFrameCount() : 0;
}

std::optional<ui::VideoPicture> AdVideoView::currentPicture() {
    if (!player_)
        return std::nullopt;
    // Players that count their frames are asked for a picture only when a newer one came.
    std::uint64_t count = player_->videoFrameCount();
    if (count == 0 || count != frameCount_ || !frame_) {
        auto frame = player_->currentVideoFrame();
        frame_ = frame ? std::make_shared<const av::VideoFrame>(std::move(*frame)) : nullptr;
        frameCount_ = count;
    }
    if (!frame_ || !frame_->pixels)
        return std::nullopt;
    return ui::VideoPicture{frame_->width, frame_->height, frame_->stride, frame_->pixels.get(),
                            frame_};
}

void AdVideoView::draw(const ui::Rect& rect) {
    auto* context = ui::GraphicsContext::current();
    if (!context)
        return;
    auto picture = currentPicture();
    if (!picture)
        return;
    context->drawPixels({picture->width, picture->height, picture->stride, picture->data}, rect,
                        ui::ContentMode::scaleAspectFit);
}

} // namespace zel::platform::ads
