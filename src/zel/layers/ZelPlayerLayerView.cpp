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
    if (player_) {
        auto frame = player_->currentVideoFrame();
        if (frame && (!frame_ || frame->time != frame_->time || frame_->pixels.empty()))
            frame_ = std::move(frame);
    }
    return frame_;
}

void ZelPlayerLayerView::draw(const platform::ui::Rect& bounds) {
    auto frame = latestVideoFrame();
    auto* context = platform::ui::GraphicsContext::current();
    if (!frame || !context || frame->pixels.empty())
        return;
    auto mode = platform::ui::ContentMode::scaleToFill;
    if (videoGravity == ZelVideoGravity::resizeAspect)
        mode = platform::ui::ContentMode::scaleAspectFit;
    else if (videoGravity == ZelVideoGravity::resizeAspectFill)
        mode = platform::ui::ContentMode::scaleAspectFill;
    context->drawPixels({frame->width, frame->height, frame->stride, frame->pixels.data()}, bounds,
                        mode);
}

} // namespace zel
