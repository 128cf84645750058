#pragma once

#include "zel/config/ZelDRM.hpp"
#include "zel/providers/ZelDRMProvider.hpp"

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zel {

/// DRM provider types by name. The builder owns one, shared by every player; use it from the
/// main loop only.
class ZelDRMProviderFactory {
public:
    using Maker = std::function<std::shared_ptr<ZelDRMProvider>(const std::shared_ptr<ZelDRM>&)>;

    /// Holds the built-in key-server provider under its own name.
    ZelDRMProviderFactory();

    std::map<std::string, Maker, std::less<>> map;

    /// Registers `Provider` under `Provider::type`, replacing whatever that name held, the
    /// built-in provider included.
    template <class Provider>
    requires std::derived_from<Provider, ZelDRMProvider> && std::constructible_from < Provider,
        const std::shared_ptr<ZelDRM>
    & > void add() {
        map.insert_or_assign(std::string(Provider::type), [](const std::shared_ptr<ZelDRM>& drm) {
            return std::static_pointer_cast<ZelDRMProvider>(std::make_shared<Provider>(drm));
        });
    }

    /// A new provider of the type registered under `drm->provider` (a missing name is looked
    /// up as the empty text), made with `drm`; for a name nobody registered, the built-in
    /// key-server provider, even when a host replaced what its name yields. Never null; a null
    /// `drm` is taken as settings with every field absent.
    std::shared_ptr<ZelDRMProvider> createDRMProvider(std::shared_ptr<ZelDRM> drm) const;
};

} // namespace zel
