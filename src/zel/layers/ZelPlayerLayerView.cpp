#include "zel/layers/ZelPlayerLayerView.hpp"

#include "zel/platform/ui/GraphicsContext.hpp"

namespace zel {

using platform::av::TimeControlStatus;

ZelPlayerLayerView::~ZelPlayerLayerView() {
    endObservation();
}

void ZelPlayerLayerView::setPlayer(std::shared_ptr<platform::av::MediaPlayer> player) {
    endObservation();
    player_ = std::move(player);
    frame_.reset();
    frameCount_ = 0;
    // The picture changed (gone) though no property of the view did.
    appearanceDidChange();
    setAlpha(0);
    if (!player_)
        return;
    std::weak_ptr<ZelPlayerLayerView> weak =
        std::static_pointer_cast<ZelPlayerLayerView>(shared_from_this());
    auto token = player_->addPeriodicTimeObserver(checkInterval, [weak](double) {
        if (auto self = weak.lock())
            self->playbackCheck();
    });
    observer_ = Observation{player_, token};
}

void ZelPlayerLayerView::playbackCheck() {
    if (!player_ || player_->timeControlStatus() != TimeControlStatus::playing)
        return;
    auto self = shared();
    View::animate(fadeInDuration, [self] { self->setAlpha(1); });
    endObservation();
}

void ZelPlayerLayerView::endObservation() {
    if (!observer_)
        return;
    if (auto player = observer_->player.lock())
        player->removeTimeObserver(observer_->token);
    observer_.reset();
}

std::optional<platform::av::VideoFrame> ZelPlayerLayerView::latestVideoFrame() {
    currentPicture();
    if (!frame_)
        return std::nullopt;
    return *frame_;
}

std::uint64_t ZelPlayerLayerView::pictureSequence() const {
    return player_ ? player_->videoFrameCount() : frameCount_;
}

std::optional<platform::ui::VideoPicture> ZelPlayerLayerView::currentPicture() {
    if (player_) {
        // Players that count their frames are asked for a picture only when a newer one came.
        std::uint64_t count = player_->videoFrameCount();
        if (count == 0 || count != frameCount_ || !frame_) {
            auto frame = player_->currentVideoFrame();
            if (frame &&
                (!frame_ || frame->time != frame_->time || !frame_->pixels || count != frameCount_))
                frame_ = std::make_shared<const platform::av::VideoFrame>(std::move(*frame));
            frameCount_ = count;
        }
    }
    if (!frame_ || !frame_->pixels)
        return std::nullopt;
    return platform::ui::VideoPicture{frame_->width, frame_->height, frame_->stride,
                                      frame_->pixels.get(), frame_};
}

platform::ui::ContentMode ZelPlayerLayerView::pictureContentMode() const {
    if (videoGravity == ZelVideoGravity::resizeAspect)
        return platform::ui::ContentMode::scaleAspectFit;
    if (videoGravity == ZelVideoGravity::resizeAspectFill)
        return platform::ui::ContentMode::scaleAspectFill;
    return platform::ui::ContentMode::scaleToFill;
}

void ZelPlayerLayerView::draw(const platform::ui::Rect& bounds) {
    auto picture = currentPicture();
    auto* context = platform::ui::GraphicsContext::current();
    if (!picture || !context)
        return;
    context->drawPixels({picture->width, picture->height, picture->stride, picture->data}, bounds,
                        pictureContentMode());
}

} // namespace zel
