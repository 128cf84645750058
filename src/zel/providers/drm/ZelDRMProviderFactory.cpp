/*
 * Chooses a DRM provider by the name in the configuration, with the built-in client as the
 * fallback.
 */
#include "zel/providers/ZelDRMProviderFactory.hpp"

#include "zel/providers/drm/ZelDRMProviderVerimatrix.hpp"

namespace zel {

ZelDRMProviderFactory::ZelDRMProviderFactory() {
    add<ZelDRMProviderVerimatrix>();
}

std::shared_ptr<ZelDRMProvider>
ZelDRMProviderFactory::createDRMProvider(std::shared_ptr<ZelDRM> drm) const {
    if (!drm) {
        drm = std::make_shared<ZelDRM>();
    }
    const std::string_view key = drm->provider ? std::string_view(*drm->provider) : "";
    // An unknown name, an empty entry and a maker that returns null all reach the fallback, so the
    // result is never null.
    if (auto it = map.find(key); it != map.end() && it->second) {
        if (auto provider = it->second(drm)) {
            return provider;
        }
    }
    return std::make_shared<ZelDRMProviderVerimatrix>(drm);
}

} // namespace zel
