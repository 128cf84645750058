/*
 * Maps ad event types to string literals, so the returned pointer stays valid for the whole run
 * and is never freed.
 */
#include "zel/platform/ads/AdsTypes.hpp"

namespace zel::platform::ads {

const char* toString(AdEventType type) {
    switch (type) {
    case AdEventType::loaded:
        return "loaded";
    case AdEventType::started:
        return "started";
    case AdEventType::firstQuartile:
        return "firstQuartile";
    case AdEventType::midpoint:
        return "midpoint";
    case AdEventType::thirdQuartile:
        return "thirdQuartile";
    case AdEventType::complete:
        return "complete";
    case AdEventType::skipped:
        return "skipped";
    case AdEventType::clicked:
        return "clicked";
    case AdEventType::paused:
        return "paused";
    case AdEventType::resumed:
        return "resumed";
    case AdEventType::allAdsCompleted:
        return "allAdsCompleted";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. Without a
    // `default`, compilers can warn when a new enumerator lacks its case.
    return "unknown";
}

} // namespace zel::platform::ads
