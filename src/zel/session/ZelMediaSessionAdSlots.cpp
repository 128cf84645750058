/*
 * Decides which ads play when, hands them to the advertisement provider and returns to the content
 * afterwards. `loadAdItemSlot` builds a queue for one slot type, takes those items out of the
 * configuration and requests them; an empty queue runs the caller's completion instead. A
 * repeating timer counts played time and opens in-video slots. The provider's start and end
 * callbacks pause and resume the content, and `requestedSlotType_` links a request to the end of
 * its slot.
 */
#include "zel/session/ZelMediaSession.hpp"

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <algorithm>
#include <utility>

namespace zel {

// Keeps the configured order and returns nothing rather than an empty vector, so a caller that
// gets a queue can rely on its first item.
std::optional<std::vector<ZelAdvertisementItem>>
ZelMediaSession::composeAdItemQueue(ZelAdSlotType type) const {
    const auto advertisement = config_ ? config_->advertisement() : nullptr;
    if (!advertisement || !advertisement->enabled)
        return std::nullopt;
    std::vector<ZelAdvertisementItem> queue;
    for (const auto& item : advertisement->adItems) {
        if (item.slotType != type)
            continue;
        if (advertisementProvider_ && !advertisementProvider_->isAdTypeSupported(item.id))
            continue;
        // The comparison is strict: with 10 ticks counted, an item at 9 is due, while one at 10
        // waits for tick 11.
        if (type == ZelAdSlotType::inVideo && item.time >= passedPlaybackTime_)
            continue;
        queue.push_back(item);
    }
    if (queue.empty())
        return std::nullopt;
    return queue;
}

void ZelMediaSession::loadAdItemSlot(ZelAdSlotType type, Completion completionEmptySlot) {
    const auto queue = composeAdItemQueue(type);
    const auto selected = selectedSessionController();
    // The completion runs on this path alone. Once a slot is requested, the content is resumed by
    // `advertisementProviderDidEndSlot`, so a caller must not expect both.
    if (!queue || !selected || selected->type() == ZelMediaPlaybackChannelType::chromeCast) {
        if (completionEmptySlot)
            completionEmptySlot();
        return;
    }
    if (!layerManager_)
        return;
    layerManager_->insert(adLayer_, ZelLayerType::ad, false);
    // The distance to the live edge is read before the ads run, because it changes while they
    // play.
    const auto data = streamData();
    std::optional<float> liveOffset;
    if (data->streamType() == ZelMediaSessionStreamType::livestream)
        liveOffset = data->livestreamOffset();
    // Consumed before the request: a provider that ends the slot at once resumes the content
    // through `play()`, which must not find the same pre-roll again.
    if (const auto advertisement = config_ ? config_->advertisement() : nullptr) {
        // This edits the configuration's own list, which is why `queue` is a copy. Each item is
        // thereby offered once.
        auto& items = advertisement->adItems;
        std::erase_if(items, [&](const ZelAdvertisementItem& item) {
            return std::find(queue->begin(), queue->end(), item) != queue->end();
        });
    }
    if (advertisementProvider_) {
        // Remembered because the provider may end a slot with an empty item list, which would not
        // tell its type.
        requestedSlotType_ = type;
        std::weak_ptr<ZelMediaSession> weak = weak_from_this();
        advertisementProvider_->request(*queue, [weak, liveOffset] {
            auto self = weak.lock();
            if (!self || !liveOffset || !self->advertisementProvider_ ||
                self->advertisementProvider_->state() != ZelAdvertisementState::ad)
                return;
            // Back to the same distance behind the live edge as before the slot.
            const auto range = self->streamData()->livestreamSeekableRange();
            if (range.duration <= 0.0f)
                return;
            // With a window of 100 and an offset of 20 the seek goes to (100 - 20) / 100 = 0.8.
            if (auto channel = self->selectedSessionController())
                channel->seek((range.duration - *liveOffset) / range.duration, nullptr, nullptr);
        });
    }
}

void ZelMediaSession::createAdvertisementTimer() {
    const auto selected = selectedSessionController();
    if (!selected || selected->type() == ZelMediaPlaybackChannelType::chromeCast)
        return;
    // The old timer goes first, or two timers would count the same time twice.
    // `passedPlaybackTime_` is left alone, so counting continues where it stopped.
    stopAdTimer();
    lastPositionAt_ = platform::RunLoop::main()->now();
    waitedSinceAdTick_ = false;
    // On the main loop, where every platform signal arrives, whichever thread asks.
    std::weak_ptr<ZelMediaSession> weak = weak_from_this();
    adTimer_ =
        platform::RunLoop::main()->scheduleTimer(adClockInterval, true, [weak](platform::Timer&) {
            auto self = weak.lock();
            if (!self || !self->playedSinceAdTick())
                return;
            ++self->passedPlaybackTime_;
            self->loadAdItemSlot(ZelAdSlotType::inVideo, nullptr);
        });
}

// A tick counts if positions kept arriving. The flag is cleared at each tick and records a gap
// that has already ended; the time comparison catches one that is still open.
bool ZelMediaSession::playedSinceAdTick() {
    const bool waited = std::exchange(waitedSinceAdTick_, false);
    return !waited && lastPositionAt_ &&
           platform::RunLoop::main()->now() - *lastPositionAt_ <= adClockWaitGap;
}

void ZelMediaSession::notePositionForAdClock() {
    const double now = platform::RunLoop::main()->now();
    if (lastPositionAt_ && now - *lastPositionAt_ > adClockWaitGap)
        waitedSinceAdTick_ = true;
    lastPositionAt_ = now;
}

void ZelMediaSession::stopAdTimer() {
    if (auto timer = std::exchange(adTimer_, nullptr))
        timer->invalidate();
}

void ZelMediaSession::completeSession() {
    setState(ZelMediaSessionState::completed());
    notifyObservers([&](auto& o) { o.sessionReachedEnd(*this); });
}

// A slot that starts or ends during a suspension leaves the suspension alone: the content
// goes on only with `resume`.

void ZelMediaSession::advertisementProviderDidStartSlot(
    ZelAdvertisementProvider&, const std::vector<ZelAdvertisementItem>& items) {
    if (!layerManager_)
        return;
    pause();
    adLayer_->addBackgroundColor();
    // While an ad runs the state reads playing although the content is paused, hence the order.
    // Passing false keeps an existing suspension.
    changeMediaSessionState(ZelMediaSessionState::active(ZelMediaSessionPlayingState::playing),
                            false);
    notifyObservers([&](auto& o) { o.mediaSessionDidStartAdSlot(*this, items); });
}

void ZelMediaSession::advertisementProviderDidEndSlot(
    ZelAdvertisementProvider&, const std::vector<ZelAdvertisementItem>& items) {
    if (!layerManager_)
        return;
    const auto requested = std::exchange(requestedSlotType_, std::nullopt);
    // An empty list after a requested post-roll still resolves to post-roll, so the session
    // completes.
    const auto slotType = items.empty() ? requested : std::optional(items.front().slotType);
    layerManager_->removeLayers(ZelLayerType::ad, true);
    adLayer_->removeBackgroundColor();
    const bool suspended = isSuspended();
    const bool postroll = slotType == ZelAdSlotType::postroll;
    // After a post-roll the item is at its end: playing it would only end it a second time.
    if (!suspended && !postroll)
        play();
    notifyObservers([&](auto& o) { o.mediaSessionDidEndAdSlot(*this, items); });
    // A post-roll that ends during a suspension is noted here, and `resume` then completes the
    // session instead of playing.
    if (postroll && suspended)
        completeOnResume_ = true;
    else if (postroll)
        completeSession();
}

} // namespace zel
