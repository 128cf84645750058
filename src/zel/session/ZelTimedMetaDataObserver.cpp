#include "zel/session/ZelTimedMetaDataObserver.hpp"

#include "zel/session/ZelTimedMetaDataObserverDelegate.hpp"

namespace zel {

std::shared_ptr<ZelTimedMetaDataObserver>
ZelTimedMetaDataObserver::create(std::shared_ptr<platform::av::PlayerItem> playerItem,
                                 std::string triggerUrlPath) {
    return std::shared_ptr<ZelTimedMetaDataObserver>(
        new ZelTimedMetaDataObserver(std::move(playerItem), std::move(triggerUrlPath)));
}

ZelTimedMetaDataObserver::ZelTimedMetaDataObserver(std::shared_ptr<platform::av::PlayerItem> item,
                                                   std::string triggerUrlPath)
    : item_(std::move(item)), triggerUrlPath_(std::move(triggerUrlPath)) {}

void ZelTimedMetaDataObserver::cleanup() {
    delegate_.reset();
    observing_ = false;
}

void ZelTimedMetaDataObserver::deliverAdItems(const std::vector<ZelAdvertisementItem>& items) {
    if (auto delegate = delegate_.lock())
        delegate->timedMetaDataObserverDidLoadAdItems(*this, items);
}

} // namespace zel
