/*
 * Registers the two built-in stream URL providers and makes one by its type name. A name without a
 * maker, or a maker that returns null, leads to ZelStreamUrlProviderBase, so callers always get a
 * provider.
 */
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"

#include "zel/providers/ZelStreamUrlProviderBase.hpp"
#include "zel/providers/streamaccess/ZelStreamUrlProviderStreamAccess.hpp"

namespace zel {

ZelStreamUrlProviderFactory::ZelStreamUrlProviderFactory() {
    add<ZelStreamUrlProviderBase>();
    add<ZelStreamUrlProviderStreamAccess>();
}

std::shared_ptr<ZelStreamUrlProvider>
ZelStreamUrlProviderFactory::createStreamUrlProvider(std::string_view type) const {
    if (auto it = map.find(type); it != map.end() && it->second) {
        if (auto provider = it->second()) {
            return provider;
        }
    }
    return std::make_shared<ZelStreamUrlProviderBase>();
}

} // namespace zel
