#pragma once

#include "zel/providers/ZelStreamUrlProvider.hpp"

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zel {

/// Stream-URL provider types by key. The builder owns one, shared by every player; use it from
/// the main loop only.
class ZelStreamUrlProviderFactory {
public:
    using Maker = std::function<std::shared_ptr<ZelStreamUrlProvider>()>;

    /// Holds the direct provider under "Base" and the stream-access provider under
    /// "StreamAccess".
    ZelStreamUrlProviderFactory();

    std::map<std::string, Maker, std::less<>> map;

    /// Registers `Provider` under `Provider::type`, replacing whatever that key held, the
    /// built-in providers included.
    template <class Provider>
    requires std::derived_from<Provider, ZelStreamUrlProvider> &&
        std::default_initializable<Provider>
    void add() {
        map.insert_or_assign(std::string(Provider::type), [] {
            return std::static_pointer_cast<ZelStreamUrlProvider>(std::make_shared<Provider>());
        });
    }

    /// A new provider of the type registered under `type`; for a key nobody registered, a new
    /// `ZelStreamUrlProviderBase`, even when a host has replaced what "Base" yields. Never null.
    std::shared_ptr<ZelStreamUrlProvider> createStreamUrlProvider(std::string_view type) const;
};

} // namespace zel
