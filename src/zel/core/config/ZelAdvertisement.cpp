/*
 * Turns the "advertisement" JSON object into a ZelAdvertisement and maps the ad enums to and from
 * their text. The reader fills the plain settings first, then the slot lists at the root, the same
 * lists again under "premium", and last the lists under "trigger". Regular and premium items are
 * kept side by side, and adaptTo later puts the premium ones in place of the regular ones once
 * access is granted.
 */
#include "zel/config/ZelAdvertisement.hpp"

#include "zel/core/config/ZelAdvertisementItemReader.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

#include <array>
#include <utility>

namespace zel {

namespace {

// Both conversions below search this one table, so a new trigger needs a single row here and a
// larger array size.
constexpr std::array<std::pair<ZelAdvertisementTrigger, std::string_view>, 4> triggerNames{{
    {ZelAdvertisementTrigger::invideos, "invideos"},
    {ZelAdvertisementTrigger::splitscreens, "splitscreens"},
    {ZelAdvertisementTrigger::midrolls, "midrolls"},
    {ZelAdvertisementTrigger::werbeinseln, "werbeinseln"},
}};

// The slot type comes from the list an item was found in, not from the item's own JSON.
void appendItems(std::vector<ZelAdvertisementItem>& items, const nlohmann::json* list,
                 ZelAdSlotType slotType) {
    if (list == nullptr) {
        return;
    }
    // Elements are passed on unchecked, so callers hand in only lists that already passed the
    // array-of-objects test.
    for (const auto& element : *list) {
        items.push_back(readAdvertisementItem(&element, slotType));
    }
}

// Pre-rolls, then in-video items, then post-rolls; a list that is not all objects adds nothing.
std::vector<ZelAdvertisementItem> readSlotLists(const nlohmann::json* block) {
    using jsonread::objectArrayAt;
    std::vector<ZelAdvertisementItem> items;
    appendItems(items, objectArrayAt(block, "prerolls"), ZelAdSlotType::preroll);
    appendItems(items, objectArrayAt(block, "invideos"), ZelAdSlotType::inVideo);
    appendItems(items, objectArrayAt(block, "postrolls"), ZelAdSlotType::postroll);
    return items;
}

// Read only when every member is a list of objects; members of unknown names are skipped.
std::map<ZelAdvertisementTrigger, std::vector<ZelAdvertisementItem>>
readTriggerLists(const nlohmann::json* block) {
    std::map<ZelAdvertisementTrigger, std::vector<ZelAdvertisementItem>> lists;
    if (block == nullptr) {
        return lists;
    }
    // The whole block is checked before anything is stored: {"midrolls": [{}], "other": 3} gives
    // an empty map, although "other" is not a trigger name and would have been skipped.
    for (const auto& [name, value] : block->items()) {
        if (jsonread::asObjectArray(value) == nullptr) {
            return {};
        }
    }
    for (const auto& [name, value] : block->items()) {
        if (auto trigger = zelAdvertisementTriggerFromRawValue(name)) {
            // The entry is created before items are appended, so a trigger with an empty list
            // still appears as a key with no items.
            auto& items = lists[*trigger];
            appendItems(items, &value, ZelAdSlotType::trigger);
        }
    }
    return lists;
}

} // namespace

std::string_view rawValue(ZelAdvertisementTrigger trigger) {
    for (const auto& [value, name] : triggerNames) {
        if (value == trigger) {
            return name;
        }
    }
    // Reached only for a value that has no row in the table.
    return "";
}

std::optional<ZelAdvertisementTrigger> zelAdvertisementTriggerFromRawValue(std::string_view text) {
    for (const auto& [value, name] : triggerNames) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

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

std::shared_ptr<ZelAdvertisement> ZelAdvertisement::create(const std::optional<JsonObject>& dict) {
    return readJsonObject(dict, readAdvertisement);
}

// Works in one direction: a denial leaves adItems as they are, so passing false after true does
// not bring the regular items back. Trigger items are the same with and without access.
void ZelAdvertisement::adaptTo(bool accessGranted) {
    if (accessGranted) {
        adItems = premiumAdItems;
    }
}

ZelAdvertisementItem readAdvertisementItem(const nlohmann::json* dict, ZelAdSlotType slotType) {
    using namespace jsonread;
    ZelAdvertisementItem item;
    item.slotType = slotType;
    // Falling back to the item's own current value keeps the defaults in the type's definition, so
    // they are not repeated here.
    item.id = stringAt(dict, "id").value_or(item.id);
    item.time = integerAt(dict, "time").value_or(item.time);
    item.loop = boolAt(dict, "loop").value_or(item.loop);
    item.url = stringAt(dict, "url");
    return item;
}

std::shared_ptr<ZelAdvertisement> readAdvertisement(const nlohmann::json* dict) {
    using namespace jsonread;
    auto ads = std::make_shared<ZelAdvertisement>();
    // A null dict gives a fully defaulted object, never a null pointer; the ZelPlayerConfig
    // constructor relies on this for its initial value.
    if (dict == nullptr || !dict->is_object()) {
        return ads;
    }
    ads->enabled = boolAt(dict, "enabled").value_or(ads->enabled);
    // "client" is read and ignored: `ima` is the only client there is.
    ads->skipEnabled = boolAt(dict, "skipEnabled").value_or(ads->skipEnabled);
    ads->skipTime = integerAt(dict, "skipTime").value_or(ads->skipTime);
    ads->pauseEnabled = boolAt(dict, "pauseEnabled").value_or(ads->pauseEnabled);
    ads->adItems = readSlotLists(dict);
    // Uses the same three list names one level deeper; without a "premium" object the premium list
    // is empty.
    ads->premiumAdItems = readSlotLists(objectAt(dict, "premium"));
    ads->trigger = readTriggerLists(objectAt(dict, "trigger"));
    return ads;
}

} // namespace zel
