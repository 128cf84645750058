/*
 * Collects the bitrate and DVR parameters in a list and then appends them to the URL one by one.
 * The configuration overload only extracts the settings and forwards them.
 */
#include "zel/providers/ZelPlayerStreamUrlComposer.hpp"

#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"

#include <limits>
#include <string>

namespace zel {

void ZelPlayerStreamUrlComposer::composeStreamUrl(platform::Url& url,
                                                  const ZelPlayerConfig& config) {
    const auto dvr = config.dvr();
    // Without DVR settings the size of a default-constructed `ZelDVR` is used, so "dw" is still
    // sent.
    composeStreamUrl(url, config.quality().get(), dvr ? dvr->size : ZelDVR().size);
}

void ZelPlayerStreamUrlComposer::composeStreamUrl(platform::Url& url,
                                                  const ZelStreamQuality* quality,
                                                  std::uint64_t dvrSize) {
    if (!url.isAbsolute())
        return;
    // The URL's own query stays byte for byte: servers check tokens in it as they issued them.
    std::vector<platform::QueryItem> items;
    if (quality)
        addBitrate(items, *quality);
    items.push_back({"dw", std::to_string(dvrSize)});
    for (const auto& item : items)
        url = url.appendingQueryItem(item.name, item.value);
}

void ZelPlayerStreamUrlComposer::addBitrate(std::vector<platform::QueryItem>& queryItems,
                                            const ZelStreamQuality& quality) {
    if (!quality.availableBitrates || quality.availableBitrates->empty() || !quality.enabled)
        return;
    const auto& ladder = *quality.availableBitrates;
    // The start entry gives the lower bound whether or not it is enabled; the check keeps an index
    // past the end from reading outside the ladder.
    const std::uint64_t lower =
        quality.startIndex < ladder.size() ? ladder[quality.startIndex].bitrate : 0;
    // The last enabled entry in list order closes the window, not the largest enabled value.
    std::uint64_t upper = std::numeric_limits<std::uint64_t>::max();
    // Searching from the back finds the last enabled entry first. For 800 (enabled), 2400
    // (enabled), 5000 (disabled) and start index 0, it skips 5000, stops at 2400 and gives
    // "800-2400".
    for (auto entry = ladder.rbegin(); entry != ladder.rend(); ++entry) {
        if (entry->enabled) {
            upper = entry->bitrate;
            break;
        }
    }
    queryItems.push_back({"b", std::to_string(lower) + "-" + std::to_string(upper)});
}

} // namespace zel
