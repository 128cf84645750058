/*
 * Falls back to the base provider when the client has no entry, an empty creator or a creator that
 * returns null, so the result is never null.
 */
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"

#include "zel/providers/ZelAdvertisementProviderBase.hpp"

namespace zel {

std::shared_ptr<ZelAdvertisementProvider>
ZelAdvertisementProviderFactory::createAdvertisementProvider(ZelAdvertisementClient client) const {
    if (auto it = map.find(client); it != map.end() && it->second) {
        if (auto provider = it->second()) {
            return provider;
        }
    }
    return std::make_shared<ZelAdvertisementProviderBase>();
}

} // namespace zel
