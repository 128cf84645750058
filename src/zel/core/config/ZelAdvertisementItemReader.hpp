#pragma once

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAdvertisementItem.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace zel {

/// One ad item of a document object ("id", "time", "loop", "url"; each read on its own, a
/// missing or mistyped value keeping its default); null gives the defaults.
ZelAdvertisementItem readAdvertisementItem(const nlohmann::json* dict, ZelAdSlotType slotType);

/// The document's "advertisement" object (null when it has none).
std::shared_ptr<ZelAdvertisement> readAdvertisement(const nlohmann::json* dict);

} // namespace zel
