#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"
#include "zel/core/request/ZelParser.hpp"

#include <optional>
#include <vector>

namespace zel {

/// Reads an ad-tag reply: every object of "trigger"."slots" becomes an in-video item with its
/// "id" and "url", due at once (time 0, no loop). No list when the reply has another shape; it
/// never throws.
class ZelTimedMetaDataAdTagParser
    : public ZelParser<std::optional<std::vector<ZelAdvertisementItem>>> {
public:
    std::optional<std::vector<ZelAdvertisementItem>>
    parse(const std::vector<std::uint8_t>& data) override;
};

} // namespace zel
