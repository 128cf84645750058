#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"

#include <nlohmann/json_fwd.hpp>

namespace zel {

/// One ad item of a document object ("id", "time", "loop", "url"; each read on its own, a
/// missing or mistyped value keeping its default); null gives the defaults.
ZelAdvertisementItem readAdvertisementItem(const nlohmann::json* dict, ZelAdSlotType slotType);

} // namespace zel
