#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"

#include <vector>

namespace zel {

class ZelTimedMetaDataObserver;

/// Receives the ad items a stream announced through its timed metadata.
class ZelTimedMetaDataObserverDelegate {
public:
    virtual ~ZelTimedMetaDataObserverDelegate() = default;
    virtual void
    timedMetaDataObserverDidLoadAdItems(ZelTimedMetaDataObserver& observer,
                                        const std::vector<ZelAdvertisementItem>& items) = 0;
};

} // namespace zel
