/*
 * Finds the creator stored under the configuration's type and calls it; an unknown type or an
 * empty creator gives null.
 */
#include "zel/config/ZelAnalyticsFactory.hpp"

namespace zel {

std::shared_ptr<ZelAnalytics>
ZelAnalyticsFactory::createAnalytics(const ZelAnalyticsConfig& config) const {
    auto it = map.find(config.type);
    if (it == map.end() || !it->second) {
        return nullptr;
    }
    return it->second(config);
}

} // namespace zel
