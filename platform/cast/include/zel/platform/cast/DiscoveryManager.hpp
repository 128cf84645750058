#pragma once

#include "zel/platform/cast/Device.hpp"
#include "zel/platform/cast/WeakListeners.hpp"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace zel::platform::cast {

/// Device-list events. Held weakly by the manager. An insertion or removal is followed by
/// one list update.
class DiscoveryManagerListener {
public:
    virtual ~DiscoveryManagerListener() = default;
    virtual void discoveryManagerDidInsertDevice(const std::shared_ptr<const Device>&,
                                                 std::size_t /*index*/) {}
    virtual void discoveryManagerDidRemoveDevice(const std::shared_ptr<const Device>&,
                                                 std::size_t /*index*/) {}
    virtual void discoveryManagerDidUpdateDevice(const std::shared_ptr<const Device>&,
                                                 std::size_t /*index*/) {}
    virtual void discoveryManagerDidUpdateDeviceList() {}
};

/// The receivers found on the network, in the order they were found.
class DiscoveryManager {
public:
    virtual ~DiscoveryManager();

    virtual void startDiscovery() = 0;
    virtual void stopDiscovery() = 0;
    bool isDiscoveryActive() const { return active_; }

    std::size_t deviceCount() const { return devices_.size(); }
    /// Null past the end of the list as it is now.
    std::shared_ptr<const Device> device(std::size_t index) const;
    std::shared_ptr<const Device> device(std::string_view deviceID) const;
    const std::vector<std::shared_ptr<const Device>>& devices() const { return devices_; }

    void addListener(const std::shared_ptr<DiscoveryManagerListener>& listener) {
        listeners_.add(listener);
    }
    void removeListener(const DiscoveryManagerListener* listener) { listeners_.remove(listener); }
    bool hasListener(const DiscoveryManagerListener* listener) const {
        return listeners_.contains(listener);
    }

protected:
    // For the library; each tells the listeners.
    void setDiscoveryActive(bool active) { active_ = active; }
    /// Appends a device, or replaces the one with the same id where it stands.
    void insertOrUpdateDevice(std::shared_ptr<const Device> device);
    void removeDevice(std::string_view deviceID);
    void removeAllDevices();
    /// Called after every change of the list.
    virtual void deviceListDidChange() {}

private:
    std::vector<std::shared_ptr<const Device>> devices_;
    bool active_ = false;
    WeakListeners<DiscoveryManagerListener> listeners_;
};

} // namespace zel::platform::cast
