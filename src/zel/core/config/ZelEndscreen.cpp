/*
 * Reads the endscreen settings and their list of related videos from JSON. Missing plain settings
 * keep the type's defaults, and the constructor of ZelPlayerConfig uses the same reader with null
 * to get a default endscreen.
 */
#include "zel/config/ZelEndscreen.hpp"

#include "zel/core/config/IsoDateFormatters.hpp"
#include "zel/core/config/LayerSettingsReaders.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

namespace zel {

std::shared_ptr<ZelEndscreen> ZelEndscreen::create(const std::optional<JsonObject>& dict) {
    return readJsonObject(dict, readEndscreen);
}

std::shared_ptr<ZelEndscreen> readEndscreen(const nlohmann::json* dict) {
    using namespace jsonread;
    auto endscreen = std::make_shared<ZelEndscreen>();
    endscreen->isEnabled = boolAt(dict, "enabled").value_or(endscreen->isEnabled);
    endscreen->isCountdownEnabled =
        boolAt(dict, "countdown").value_or(endscreen->isCountdownEnabled);
    endscreen->countdown = numberAt(dict, "countdownTime").value_or(endscreen->countdown);
    endscreen->template_ = integerAt(dict, "template").value_or(endscreen->template_);

    const auto* related = objectArrayAt(dict, "related");
    // Returning here leaves related without a value, so a missing, unsuitable or empty list looks
    // the same to users of the endscreen.
    if (related == nullptr || related->empty()) {
        return endscreen;
    }
    // Start dates are plain GMT times, not ISO 8601.
    const IsoDateFormatter startDate{"yyyy-MM-dd HH:mm:ss"};
    auto& items = endscreen->related.emplace();
    for (const auto& object : *related) {
        ZelEndscreenItem item;
        // Incomplete entries are kept with neutral values, so several items may share id 0; no
        // element of the list is dropped.
        item.id = integerAt(&object, "id").value_or(0);
        item.title = stringAt(&object, "title").value_or("");
        // Without a text here the item keeps its initial scheduled value; "2030-01-31 18:00:00" is
        // a text in the expected form.
        if (auto text = stringAt(&object, "startDate")) {
            item.scheduled = startDate.date(*text);
        }
        item.imagePath = stringAt(&object, "image").value_or("");
        items.push_back(std::move(item));
    }
    return endscreen;
}

} // namespace zel
