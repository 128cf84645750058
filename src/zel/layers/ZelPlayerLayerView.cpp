/*
 * Connects a media player to the view's picture and alpha. Setting a player hands it to the frame
 * follower, turns the view transparent and starts a periodic check, which ends itself once it has
 * seen the player playing. Drawing and the picture getters pull frames from the follower.
 */
#include "zel/layers/ZelPlayerLayerView.hpp"

namespace zel {

using platform::av::TimeControlStatus;

ZelPlayerLayerView::~ZelPlayerLayerView() {
    endObservation();
}

void ZelPlayerLayerView::setPlayer(std::shared_ptr<platform::av::MediaPlayer> player) {
    // Comes first, because the stored token belongs to the old player.
    endObservation();
    frames_.follow(std::move(player));
    // The picture changed (gone) though no property of the view did.
    appearanceDidChange();
    setAlpha(0);
    const auto& followed = frames_.player();
    if (!followed)
        return;
    // Weak, so the player's callback does not keep the view alive.
    std::weak_ptr<ZelPlayerLayerView> weak =
        std::static_pointer_cast<ZelPlayerLayerView>(shared_from_this());
    auto token = followed->addPeriodicTimeObserver(checkInterval, [weak](double) {
        if (auto self = weak.lock())
            self->playbackCheck();
    });
    observer_ = Observation{followed, token};
}

void ZelPlayerLayerView::playbackCheck() {
    const auto& player = frames_.player();
    if (!player || player->timeControlStatus() != TimeControlStatus::playing)
        return;
    auto self = shared();
    View::animate(fadeInDuration, [self] { self->setAlpha(1); });
    // Ends the check, so later ticks don't start the fade again.
    endObservation();
}

void ZelPlayerLayerView::endObservation() {
    if (!observer_)
        return;
    // A player that is already gone needs no removal.
    if (auto player = observer_->player.lock())
        player->removeTimeObserver(observer_->token);
    observer_.reset();
}

std::optional<platform::av::VideoFrame> ZelPlayerLayerView::latestVideoFrame() {
    auto frame = frames_.latest();
    if (!frame)
        return std::nullopt;
    return *frame;
}

std::uint64_t ZelPlayerLayerView::pictureSequence() const {
    return frames_.sequence();
}

std::optional<platform::ui::VideoPicture> ZelPlayerLayerView::currentPicture() {
    auto frame = frames_.latest();
    if (!frame)
        return std::nullopt;
    // The pixel pointer is raw, so the frame that owns the pixels travels with it.
    return platform::ui::VideoPicture{frame->width, frame->height, frame->stride,
                                      frame->pixels.get(), frame};
}

platform::ui::ContentMode ZelPlayerLayerView::pictureContentMode() const {
    if (videoGravity == ZelVideoGravity::resizeAspect)
        return platform::ui::ContentMode::scaleAspectFit;
    if (videoGravity == ZelVideoGravity::resizeAspectFill)
        return platform::ui::ContentMode::scaleAspectFill;
    return platform::ui::ContentMode::scaleToFill;
}

void ZelPlayerLayerView::draw(const platform::ui::Rect& bounds) {
    drawPicture(bounds);
}

} // namespace zel
