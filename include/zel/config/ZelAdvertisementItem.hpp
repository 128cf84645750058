#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// Where an ad goes.
enum class ZelAdSlotType { preroll, inVideo, postroll, trigger };

/// The clients under which ad providers are registered.
enum class ZelAdvertisementClient { ima };

std::string_view rawValue(ZelAdvertisementClient client);
std::optional<ZelAdvertisementClient> zelAdvertisementClientFromRawValue(std::string_view text);

/// One ad.
struct ZelAdvertisementItem {
    ZelAdSlotType slotType = ZelAdSlotType::preroll;
    std::string id;        // providers decide by it whether they can play the item
    std::int64_t time = 0; // seconds of content playback at which an in-video item is due
    bool loop = false;
    std::optional<std::string> url; // the ad tag

    friend bool operator==(const ZelAdvertisementItem&, const ZelAdvertisementItem&) = default;
};

} // namespace zel
