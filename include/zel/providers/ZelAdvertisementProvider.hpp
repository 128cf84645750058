#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace zel {

class ZelAdLayer;
class ZelAdvertisementProvider;

/// `ad` from the moment a slot takes over the picture until its completion has run.
enum class ZelAdvertisementState { playback, ad };

/// Learns when a slot takes over the picture and when it is over. Held weakly by the provider;
/// called on the main loop.
class ZelAdvertisementProviderDelegate {
public:
    virtual ~ZelAdvertisementProviderDelegate() = default;
    virtual void
    advertisementProviderDidStartSlot(ZelAdvertisementProvider& provider,
                                      const std::vector<ZelAdvertisementItem>& items) = 0;
    /// Content may resume.
    virtual void
    advertisementProviderDidEndSlot(ZelAdvertisementProvider& provider,
                                    const std::vector<ZelAdvertisementItem>& items) = 0;
};

/// Plays ad slots over the content. A type is registered with the builder under its static
/// `client` (a `ZelAdvertisementClient`) and must be default-constructible, starting idle:
/// state `playback`, no delegate, no ad layer.
///
/// After `request` the provider reports `didEndSlot` when the slot is over (at once for an
/// empty list); `didStartSlot` comes only when an ad really takes over the picture, once per
/// slot, before `didEndSlot`. The completion of a slot requested with items runs just before
/// its `didEndSlot`; a provider that plays nothing never runs it.
class ZelAdvertisementProvider {
public:
    using Completion = std::function<void()>;

    virtual ~ZelAdvertisementProvider() = default;

    virtual ZelAdvertisementState state() const = 0;
    virtual std::shared_ptr<ZelAdvertisementProviderDelegate> delegate() const = 0;
    /// Kept weakly.
    virtual void setDelegate(const std::shared_ptr<ZelAdvertisementProviderDelegate>& delegate) = 0;
    /// The view ads are shown in; kept strongly.
    virtual std::shared_ptr<ZelAdLayer> adLayer() const = 0;
    virtual void setAdLayer(std::shared_ptr<ZelAdLayer> adLayer) = 0;

    /// Plays one slot made of `adItems`, in order.
    virtual void request(const std::vector<ZelAdvertisementItem>& adItems,
                         Completion onCompletion) = 0;
    /// Ends the running slot early.
    virtual void stop() = 0;
    /// Whether an item with this id can be played; only such items are requested.
    virtual bool isAdTypeSupported(std::string_view id) const = 0;
    /// Lets go of what the provider holds.
    virtual void close() = 0;
};

} // namespace zel
