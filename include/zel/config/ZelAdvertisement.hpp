#pragma once

#include "zel/JsonValue.hpp"
#include "zel/config/ZelAdvertisementItem.hpp"
#include "zel/config/ZelFeature.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

/// The names of the ad lists that are played when triggered by name.
enum class ZelAdvertisementTrigger { invideos, splitscreens, midrolls, werbeinseln };

std::string_view rawValue(ZelAdvertisementTrigger trigger);
/// Exact, case-sensitive match of a raw value; none for any other text.
std::optional<ZelAdvertisementTrigger> zelAdvertisementTriggerFromRawValue(std::string_view text);

/// The ad settings of a video. Shared by reference.
class ZelAdvertisement : public ZelFeature {
public:
    /// Ads off, no items.
    ZelAdvertisement() = default;
    ZelAdvertisement(const ZelAdvertisement&) = delete;
    ZelAdvertisement& operator=(const ZelAdvertisement&) = delete;

    /// Read from the document's "advertisement" object; none gives the defaults. Never fails:
    /// a missing or mistyped key keeps its default, and a list holding anything but objects
    /// adds nothing.
    static std::shared_ptr<ZelAdvertisement> create(const std::optional<JsonObject>& dict);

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
    /// Named lists, each item of slot type `trigger`.
    std::map<ZelAdvertisementTrigger, std::vector<ZelAdvertisementItem>> trigger;

    ZelFeatureType type() const override { return ZelFeatureType::lessAdvertisement; }
    /// Granted: the ad items become the premium ad items (an empty premium list leaves no ads).
    /// Denied: no change.
    void adaptTo(bool accessGranted) override;
};

} // namespace zel
