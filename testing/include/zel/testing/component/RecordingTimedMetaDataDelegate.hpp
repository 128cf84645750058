#pragma once

#include "zel/session/ZelTimedMetaDataObserverDelegate.hpp"

#include <vector>

namespace zel::test {

/// Keeps each list of ad items a timed-metadata observer delivers.
class RecordingTimedMetaDataDelegate : public ZelTimedMetaDataObserverDelegate {
public:
    std::vector<std::vector<ZelAdvertisementItem>> deliveries;
    void
    timedMetaDataObserverDidLoadAdItems(ZelTimedMetaDataObserver&,
                                        const std::vector<ZelAdvertisementItem>& items) override {
        deliveries.push_back(items);
    }
};

} // namespace zel::test
