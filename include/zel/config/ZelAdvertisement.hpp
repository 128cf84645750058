#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"
#include "zel/config/ZelFeature.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel {

/// The ad settings of a video. Shared by reference.
class ZelAdvertisement : public ZelFeature {
public:
    ZelAdvertisement() = default;
    ZelAdvertisement(const ZelAdvertisement&) = delete;
    ZelAdvertisement& operator=(const ZelAdvertisement&) = delete;

    bool enabled = false;
    ZelAdvertisementClient client = ZelAdvertisementClient::ima;
    bool skipEnabled = false;
    std::int64_t skipTime = 2147483647;
    bool pauseEnabled = false;
    /// Pre-rolls, then in-video items, then post-rolls, in document order.
    std::vector<ZelAdvertisementItem> adItems;
    /// The same for viewers granted fewer advertisements.
    std::vector<ZelAdvertisementItem> premiumAdItems;
    /// Never read from the document; a host sets it.
    std::optional<std::string> triggerUrlPath;

    ZelFeatureType type() const override { return ZelFeatureType::lessAdvertisement; }
    /// Granted: the ad items become the premium ad items (an empty premium list leaves no ads).
    /// Denied: no change.
    void adaptTo(bool accessGranted) override;
};

} // namespace zel
