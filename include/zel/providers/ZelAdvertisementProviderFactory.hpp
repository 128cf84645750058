#pragma once

#include "zel/providers/ZelAdvertisementProvider.hpp"

#include <concepts>
#include <functional>
#include <map>
#include <memory>

namespace zel {

/// Ad provider types by client. The builder owns one, shared by every player; it starts empty
/// and setup registers the video-ads provider. Use it from the main loop only.
class ZelAdvertisementProviderFactory {
public:
    using Maker = std::function<std::shared_ptr<ZelAdvertisementProvider>()>;

    std::map<ZelAdvertisementClient, Maker> map;

    /// Registers `Provider` under `Provider::client`, replacing an earlier type of that client.
    template <class Provider>
    requires std::derived_from<Provider, ZelAdvertisementProvider> &&
        std::default_initializable<Provider>
    void add() {
        map.insert_or_assign(Provider::client, [] {
            return std::static_pointer_cast<ZelAdvertisementProvider>(std::make_shared<Provider>());
        });
    }

    /// A new provider of the type registered for `client`, or a new
    /// `ZelAdvertisementProviderBase` when none is. Never null.
    std::shared_ptr<ZelAdvertisementProvider>
    createAdvertisementProvider(ZelAdvertisementClient client) const;
};

} // namespace zel
