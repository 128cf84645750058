// Feeds arbitrary bytes to the VAST reader, and what it reads to the media-file choice and the
// time reader: malformed documents must be refused, never crash, and stay within the bounds.
#include "zel/platform/ads/VastDocument.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zel::platform::ads;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = readVast(text);
    if (auto* document = std::get_if<VastDocument>(&result)) {
        if (document->ads.size() > VastLimits::maxAds)
            std::abort();
        for (const auto& ad : document->ads) {
            if (ad.impressions.size() > VastLimits::maxUrlsPerList)
                std::abort();
            if (ad.linear) {
                if (ad.linear->mediaFiles.size() > VastLimits::maxMediaFiles)
                    std::abort();
                pickMediaFile(*ad.linear, 1000);
            }
        }
    }
    parseVastTime(text.substr(0, 64));
    return 0;
}
