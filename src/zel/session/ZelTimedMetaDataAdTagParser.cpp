/*
 * Turns the JSON reply to an ad-tag request into in-video items, or into no list if its shape is
 * wrong.
 */
#include "zel/session/ZelTimedMetaDataAdTagParser.hpp"

#include "zel/core/config/ZelAdvertisementItemReader.hpp"

#include <nlohmann/json.hpp>

namespace zel {

std::optional<std::vector<ZelAdvertisementItem>>
ZelTimedMetaDataAdTagParser::parse(const std::vector<std::uint8_t>& data) {
    // With exceptions switched off, malformed input yields a discarded value, which is not an
    // object and fails the next test.
    const auto reply = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (!reply.is_object())
        return std::nullopt;
    const auto trigger = reply.find("trigger");
    if (trigger == reply.end() || !trigger->is_object())
        return std::nullopt;
    const auto slots = trigger->find("slots");
    if (slots == trigger->end() || !slots->is_array())
        return std::nullopt;
    // One bad slot rejects the whole reply: [{}, 3] gives no list, whereas [] gives an empty one.
    for (const auto& slot : *slots)
        if (!slot.is_object())
            return std::nullopt;
    std::vector<ZelAdvertisementItem> items;
    for (const auto& slot : *slots) {
        auto item = readAdvertisementItem(&slot, ZelAdSlotType::inVideo);
        // Set after reading, so these values win over whatever the reader put there.
        item.time = 0;
        item.loop = false;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace zel
