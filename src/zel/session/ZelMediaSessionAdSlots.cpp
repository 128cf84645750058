#include "zel/session/ZelMediaSession.hpp"

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <algorithm>
#include <utility>

namespace zel {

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
    if (!queue || !selected || selected->type() == ZelMediaPlaybackChannelType::chromeCast) {
        if (completionEmptySlot)
            completionEmptySlot();
        return;
    }
    if (layerManager_)
        layerManager_->insert(adLayer_, ZelLayerType::ad, false);
    const auto data = streamData();
    std::optional<float> liveOffset;
    if (data->streamType() == ZelMediaSessionStreamType::livestream)
        liveOffset = data->livestreamOffset();
    if (advertisementProvider_) {
        std::weak_ptr<ZelMediaSession> weak = weak_from_this();
        advertisementProvider_->request(*queue, [weak, liveOffset] {
            auto self = weak.lock();
            if (!self || !liveOffset || !self->advertisementProvider_ ||
                self->advertisementProvider_->state() != ZelAdvertisementState::ad)
                return;
            // Back to the same distance behind the live edge as before the slot.
            const auto range = self->streamData()->livestreamSeekableRange();
            if (auto channel = self->selectedSessionController())
                channel->seek((range.duration - *liveOffset) / range.duration, nullptr, nullptr);
        });
    }
    if (const auto advertisement = config_ ? config_->advertisement() : nullptr) {
        auto& items = advertisement->adItems;
        std::erase_if(items, [&](const ZelAdvertisementItem& item) {
            return std::find(queue->begin(), queue->end(), item) != queue->end();
        });
    }
}

void ZelMediaSession::createAdvertisementTimer() {
    const auto selected = selectedSessionController();
    if (!selected || selected->type() == ZelMediaPlaybackChannelType::chromeCast)
        return;
    stopAdTimer();
    std::weak_ptr<ZelMediaSession> weak = weak_from_this();
    adTimer_ = platform::Timer::scheduled(adClockInterval, true, [weak](platform::Timer&) {
        auto self = weak.lock();
        if (!self)
            return;
        ++self->passedPlaybackTime_;
        self->loadAdItemSlot(ZelAdSlotType::inVideo, nullptr);
    });
}

void ZelMediaSession::stopAdTimer() {
    if (auto timer = std::exchange(adTimer_, nullptr))
        timer->invalidate();
}

void ZelMediaSession::completeSession() {
    setState(ZelMediaSessionState::completed());
    notifyObservers([&](auto& o) { o.sessionReachedEnd(*this); });
}

void ZelMediaSession::advertisementProviderDidStartSlot(
    ZelAdvertisementProvider&, const std::vector<ZelAdvertisementItem>& items) {
    pause();
    adLayer_->addBackgroundColor();
    setState(ZelMediaSessionState::active(ZelMediaSessionPlayingState::playing));
    notifyObservers([&](auto& o) { o.mediaSessionDidStartAdSlot(*this, items); });
}

void ZelMediaSession::advertisementProviderDidEndSlot(
    ZelAdvertisementProvider&, const std::vector<ZelAdvertisementItem>& items) {
    if (layerManager_)
        layerManager_->removeLayers(ZelLayerType::ad, true);
    adLayer_->removeBackgroundColor();
    play();
    notifyObservers([&](auto& o) { o.mediaSessionDidEndAdSlot(*this, items); });
    if (!items.empty() && items.front().slotType == ZelAdSlotType::postroll)
        completeSession();
}

} // namespace zel
