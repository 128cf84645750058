/*
 * Answers a request or a stop by reporting the slot's end to the delegate within the same call; if
 * the delegate is gone, the call has no effect.
 */
#include "zel/providers/ZelAdvertisementProviderBase.hpp"

namespace zel {

void ZelAdvertisementProviderBase::request(const std::vector<ZelAdvertisementItem>& adItems,
                                           Completion) {
    if (auto delegate = delegate_.lock()) {
        delegate->advertisementProviderDidEndSlot(*this, adItems);
    }
}

void ZelAdvertisementProviderBase::stop() {
    if (auto delegate = delegate_.lock()) {
        delegate->advertisementProviderDidEndSlot(*this, {});
    }
}

void ZelAdvertisementProviderBase::close() {
    delegate_.reset();
    adLayer_.reset();
}

} // namespace zel
