/*
 * Keeps the discovered devices as an ordered list with one entry per deviceID and tells listeners
 * how it changes. An insert, update or removal first changes the list, then calls
 * deviceListDidChange, then sends listeners the specific event, and last the general list update.
 * Lookups by index or ID give null when nothing matches.
 */
#include "zel/platform/cast/DiscoveryManager.hpp"

#include <algorithm>

namespace zel::platform::cast {

DiscoveryManager::~DiscoveryManager() = default;

std::shared_ptr<const Device> DiscoveryManager::device(std::size_t index) const {
    return index < devices_.size() ? devices_[index] : nullptr;
}

std::shared_ptr<const Device> DiscoveryManager::device(std::string_view deviceID) const {
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const auto& d) { return d->deviceID == deviceID; });
    return found == devices_.end() ? nullptr : *found;
}

void DiscoveryManager::insertOrUpdateDevice(std::shared_ptr<const Device> device) {
    if (!device)
        return;
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const auto& d) { return d->deviceID == device->deviceID; });
    // Taken before push_back, which may invalidate the iterator. For a new device, found is the
    // end, so the index is the old size: with three devices stored, the fourth gets 3.
    const auto index = static_cast<std::size_t>(found - devices_.begin());
    const bool inserted = found == devices_.end();
    if (inserted)
        devices_.push_back(device);
    else
        *found = device;
    deviceListDidChange();
    for (const auto& listener : listeners_.snapshot()) {
        if (inserted)
            listener->discoveryManagerDidInsertDevice(device, index);
        else
            listener->discoveryManagerDidUpdateDevice(device, index);
    }
    listeners_.notify([](DiscoveryManagerListener& l) { l.discoveryManagerDidUpdateDeviceList(); });
}

void DiscoveryManager::removeDevice(std::string_view deviceID) {
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const auto& d) { return d->deviceID == deviceID; });
    if (found == devices_.end())
        return;
    // Holds the device past the erase, so listeners can still be given it.
    const auto device = *found;
    const auto index = static_cast<std::size_t>(found - devices_.begin());
    devices_.erase(found);
    deviceListDidChange();
    listeners_.notify(
        [&](DiscoveryManagerListener& l) { l.discoveryManagerDidRemoveDevice(device, index); });
    listeners_.notify([](DiscoveryManagerListener& l) { l.discoveryManagerDidUpdateDeviceList(); });
}

void DiscoveryManager::removeAllDevices() {
    // Going from the back means no remaining device changes its index: three devices are reported
    // removed at 2, 1 and 0.
    while (!devices_.empty())
        removeDevice(devices_.back()->deviceID);
}

} // namespace zel::platform::cast
