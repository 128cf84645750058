#include "zel/config/ZelAdvertisement.hpp"

#include "zel/core/config/JsonRead.hpp"
#include "zel/core/config/ZelAdvertisementItemReader.hpp"

namespace zel {

std::string_view rawValue(ZelAdvertisementClient client) {
    switch (client) {
    case ZelAdvertisementClient::ima:
        return "ima";
    }
    return "";
}

std::optional<ZelAdvertisementClient> zelAdvertisementClientFromRawValue(std::string_view text) {
    if (text == "ima") {
        return ZelAdvertisementClient::ima;
    }
    return std::nullopt;
}

void ZelAdvertisement::adaptTo(bool accessGranted) {
    if (accessGranted) {
        adItems = premiumAdItems;
    }
}

ZelAdvertisementItem readAdvertisementItem(const nlohmann::json* dict, ZelAdSlotType slotType) {
    using namespace jsonread;
    ZelAdvertisementItem item;
    item.slotType = slotType;
    item.id = stringAt(dict, "id").value_or(item.id);
    item.time = integerAt(dict, "time").value_or(item.time);
    item.loop = boolAt(dict, "loop").value_or(item.loop);
    item.url = stringAt(dict, "url");
    return item;
}

} // namespace zel
