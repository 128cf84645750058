#pragma once

#include "zel/platform/cast/DiscoveryManager.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zel::platform::cast {
class CastContext;
}

namespace zel {

class ZelChromeCastDeviceListener;

/// Held weakly by the listener.
class ZelChromeCastDeviceListenerDelegate {
public:
    virtual ~ZelChromeCastDeviceListenerDelegate() = default;
    /// The list changed; `deviceCount` is its new length.
    virtual void deviceListenerDidUpdateDeviceList(ZelChromeCastDeviceListener& listener,
                                                   std::int64_t deviceCount) = 0;
};

/// The devices discovery has found, for the cast dialogs.
class ZelChromeCastDeviceListener
    : public std::enable_shared_from_this<ZelChromeCastDeviceListener>,
      private platform::cast::DiscoveryManagerListener {
public:
    static std::shared_ptr<ZelChromeCastDeviceListener> create();
    ~ZelChromeCastDeviceListener() override;

    std::shared_ptr<ZelChromeCastDeviceListenerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<ZelChromeCastDeviceListenerDelegate>& delegate) {
        delegate_ = delegate;
    }

    /// Read anew on every call; 0 before casting has started.
    std::size_t deviceCount() const;
    /// The device at `index` of the list as it is now; null past its end (the list may have
    /// changed since the count was read).
    std::shared_ptr<const platform::cast::Device> device(std::size_t index) const;

private:
    ZelChromeCastDeviceListener() = default;
    void discoveryManagerDidUpdateDeviceList() override;
    platform::cast::DiscoveryManager* discovery() const;

    std::weak_ptr<ZelChromeCastDeviceListenerDelegate> delegate_;
    std::weak_ptr<platform::cast::CastContext> context_;
};

} // namespace zel
