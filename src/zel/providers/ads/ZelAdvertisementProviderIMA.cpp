/*
 * Works through a slot by requesting its first item, playing it with the manager the loader
 * delivers, and going on to the next when it ends or fails. `adDidEnd` is the shared exit: it
 * either requests the next item or closes the slot and reports it. Callbacks are matched against
 * the current request or manager, so late ones are dropped. Slot starts and stops are posted to
 * the main run loop and check the slot again when they run.
 */
#include "zel/providers/ZelAdvertisementProviderIMA.hpp"

#include "zel/layers/ZelAdLayer.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Application.hpp"

#include <utility>

namespace zel {

using namespace platform::ads;

ZelAdvertisementProviderIMA::ZelAdvertisementProviderIMA()
    : adsLoader_(AdsBackend::shared()->makeLoader()) {
    // The observer goes with the provider (destructor or `close`), so `this` never dangles.
    activeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ui::Application::didBecomeActiveNotification, nullptr,
        [this](const platform::Notification&) { didBecomeActive(); });
}

ZelAdvertisementProviderIMA::~ZelAdvertisementProviderIMA() {
    if (activeObserver_.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(activeObserver_);
    // The slot's end is not reported from here: `adDidEnd` calls `shared_from_this`, which throws
    // once destruction has begun.
    if (adsManager_)
        adsManager_->destroy();
}

bool ZelAdvertisementProviderIMA::isAdTypeSupported(std::string_view id) const {
    return id.find("preroll") != std::string_view::npos ||
           id.find("midroll") != std::string_view::npos ||
           id.find("postroll") != std::string_view::npos;
}

// The first queue holds the current item and those behind it, the second only what is still to be
// requested: for A, B they become A, B and, once A is taken, B. The parameter is by value because
// `adDidEnd` passes the working queue itself through `requestItems`, and a reference would alias
// the member being assigned.
void ZelAdvertisementProviderIMA::setQueuedAdItems(
    std::optional<std::vector<ZelAdvertisementItem>> items) {
    queuedAdItems_ = items;
    workingQueue_ = std::move(items);
}

void ZelAdvertisementProviderIMA::request(const std::vector<ZelAdvertisementItem>& adItems,
                                          Completion onCompletion) {
    if (slotRunning()) {
        // The earlier slot ends as a stop would end it, before the new one begins.
        workingQueue_.reset();
        destroyManager();
        adDidEnd();
    }
    requestItems(adItems, std::move(onCompletion));
}

void ZelAdvertisementProviderIMA::requestItems(const std::vector<ZelAdvertisementItem>& adItems,
                                               Completion onCompletion) {
    onSlotCompletion_ = std::move(onCompletion);
    if (adItems.empty()) {
        if (auto delegate = delegate_.lock())
            delegate->advertisementProviderDidEndSlot(*this, {});
        return;
    }
    setQueuedAdItems(adItems);
    currentAdItem_ = workingQueue_->front();
    workingQueue_->erase(workingQueue_->begin());
    auto container = adLayer_ ? adLayer_->adContainer() : platform::ui::View::create();
    auto adsRequest = std::make_shared<AdsRequest>();
    adsRequest->adTagUrl = currentAdItem_->url;
    adsRequest->displayContainer = AdDisplayContainer::create(container);
    adsRequest->contentPlayhead = std::static_pointer_cast<ContentPlayhead>(shared_from_this());
    // Stored before the loader is called, so an answer that arrives during that call is already
    // recognised.
    currentRequest_ = adsRequest;
    if (adLayer_)
        adLayer_->startLoadingAnimation();
    // Set here and not in the constructor, where `shared_from_this` does not work yet.
    adsLoader_->setDelegate(std::static_pointer_cast<AdsLoaderDelegate>(shared_from_this()));
    adsLoader_->requestAds(adsRequest);
}

void ZelAdvertisementProviderIMA::adsLoaderDidLoad(AdsLoader&, const AdsLoadedData& data) {
    if (!data.adsManager || data.request != currentRequest_)
        return;
    destroyManager();
    adsManager_ = data.adsManager;
    adsManager_->setDelegate(std::static_pointer_cast<AdsManagerDelegate>(shared_from_this()));
    adsManager_->initialize(AdsRenderingSettings{});
}

void ZelAdvertisementProviderIMA::adsLoaderDidFail(AdsLoader&,
                                                   const std::shared_ptr<const AdsRequest>& request,
                                                   const AdError&) {
    if (request != currentRequest_)
        return;
    // A failed load counts as the end of its item, so the slot moves on to the next one.
    currentRequest_.reset();
    adDidEnd();
}

void ZelAdvertisementProviderIMA::adsManagerDidReceiveAdEvent(AdsManager& manager,
                                                              const AdEvent& event) {
    if (!isCurrent(manager))
        return;
    if (event.type == AdEventType::loaded)
        manager.start();
    else if (event.type == AdEventType::started && adLayer_)
        adLayer_->stopLoadingAnimation();
}

void ZelAdvertisementProviderIMA::adsManagerDidReceiveAdError(AdsManager& manager, const AdError&) {
    if (!isCurrent(manager))
        return;
    adDidEnd();
}

void ZelAdvertisementProviderIMA::adsManagerDidRequestContentPause(AdsManager& manager) {
    if (!isCurrent(manager))
        return;
    std::weak_ptr<ZelAdvertisementProviderIMA> weak = weak_from_this();
    // The manager may fail or finish before this turn comes (an ad it cannot play fails in the
    // same call as this request): a slot that has ended by then must not start again.
    platform::RunLoop::main()->post([weak, slot = slotNumber_] {
        auto self = weak.lock();
        // The state stays `ad` between the items of a slot, so a later item's pause request
        // reports no second start. The number catches a replaced slot: a start posted in slot 0 is
        // dropped once that slot has ended and the count is 1, even if a new slot is running.
        if (!self || self->state_ == ZelAdvertisementState::ad || slot != self->slotNumber_ ||
            !self->slotRunning())
            return;
        self->state_ = ZelAdvertisementState::ad;
        if (auto delegate = self->delegate_.lock())
            delegate->advertisementProviderDidStartSlot(
                *self, self->queuedAdItems_.value_or(std::vector<ZelAdvertisementItem>{}));
    });
}

void ZelAdvertisementProviderIMA::adsManagerDidRequestContentResume(AdsManager& manager) {
    if (!isCurrent(manager))
        return;
    adDidEnd();
}

double ZelAdvertisementProviderIMA::currentTime() const {
    return currentAdItem_ ? static_cast<double>(currentAdItem_->time) : 0.0;
}

void ZelAdvertisementProviderIMA::adDidEnd() {
    // The completion or the delegate may release the last outside reference; this one keeps the
    // provider alive until the method returns.
    auto keep = shared_from_this();
    if (adLayer_)
        adLayer_->stopLoadingAnimation();
    // More items remain, so the slot goes on with the same completion and neither the state nor
    // the slot number changes.
    if (workingQueue_ && !workingQueue_->empty()) {
        requestItems(*workingQueue_, onSlotCompletion_);
        return;
    }
    currentAdItem_.reset();
    currentRequest_.reset();
    workingQueue_.reset();
    ++slotNumber_;
    if (onSlotCompletion_)
        onSlotCompletion_();
    state_ = ZelAdvertisementState::playback;
    // The items are copied and the queue emptied before the delegate is told, so a delegate that
    // requests a new slot from its callback finds none running.
    const auto items = queuedAdItems_.value_or(std::vector<ZelAdvertisementItem>{});
    if (queuedAdItems_)
        setQueuedAdItems(std::vector<ZelAdvertisementItem>{});
    if (auto delegate = delegate_.lock())
        delegate->advertisementProviderDidEndSlot(*this, items);
}

void ZelAdvertisementProviderIMA::stop() {
    std::weak_ptr<ZelAdvertisementProviderIMA> weak = weak_from_this();
    platform::RunLoop::main()->post([weak] {
        // The slot is still running when `stop` returns and may end by itself before this turn,
        // hence the second check. Clearing the working queue makes `adDidEnd` close the slot
        // instead of requesting the next item.
        auto self = weak.lock();
        if (!self || !self->slotRunning())
            return;
        self->workingQueue_.reset();
        self->destroyManager();
        self->adDidEnd();
    });
}

void ZelAdvertisementProviderIMA::destroyManager() {
    // The member is cleared before `destroy` runs, so anything the old manager reports during that
    // call fails `isCurrent` and is ignored.
    if (auto manager = std::exchange(adsManager_, nullptr))
        manager->destroy();
}

void ZelAdvertisementProviderIMA::close() {
    if (activeObserver_.isValid()) {
        platform::NotificationCenter::defaultCenter().removeObserver(activeObserver_);
        // With the handle reset, the destructor does not remove the observer a second time.
        activeObserver_ = {};
    }
    adLayer_.reset();
    // A slot that ends after this no longer calls its completion.
    onSlotCompletion_ = nullptr;
}

void ZelAdvertisementProviderIMA::didBecomeActive() {
    if (adsManager_)
        adsManager_->resume();
}

} // namespace zel
