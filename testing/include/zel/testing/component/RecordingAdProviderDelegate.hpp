#pragma once

#include "zel/providers/ZelAdvertisementProvider.hpp"

#include <optional>
#include <vector>

namespace zel::test {

/// Keeps the items of every slot an ad provider starts and ends, and the provider's state
/// when it reports the end.
class RecordingAdProviderDelegate : public ZelAdvertisementProviderDelegate {
public:
    using Items = std::vector<ZelAdvertisementItem>;

    void advertisementProviderDidStartSlot(ZelAdvertisementProvider&, const Items& items) override {
        started.push_back(items);
    }
    void advertisementProviderDidEndSlot(ZelAdvertisementProvider& provider,
                                         const Items& items) override {
        ended.push_back(items);
        stateAtEnd = provider.state();
    }
    std::vector<Items> started;
    std::vector<Items> ended;
    std::optional<ZelAdvertisementState> stateAtEnd;
};

} // namespace zel::test
