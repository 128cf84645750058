/*
 * Relays changes in the set of discovered cast devices to a weakly held delegate and answers
 * queries about that set straight from the discovery manager, keeping no copy. Without a cast
 * context it still works as an empty list: the count is 0 and each device is null.
 */
#include "zel/cast/ZelChromeCastDeviceListener.hpp"

#include "zel/platform/cast/CastContext.hpp"

namespace zel {

using namespace platform::cast;

std::shared_ptr<ZelChromeCastDeviceListener> ZelChromeCastDeviceListener::create() {
    auto listener = std::shared_ptr<ZelChromeCastDeviceListener>(new ZelChromeCastDeviceListener());
    if (auto context = CastContext::sharedInstance()) {
        listener->context_ = context;
        // This pointer shares ownership with listener but points at its DiscoveryManagerListener
        // base.
        context->discoveryManager().addListener(std::shared_ptr<DiscoveryManagerListener>(
            listener, static_cast<DiscoveryManagerListener*>(listener.get())));
    }
    return listener;
}

ZelChromeCastDeviceListener::~ZelChromeCastDeviceListener() {
    // Removal goes by raw pointer, since no shared_ptr to the object can be obtained during
    // destruction.
    if (auto* manager = discovery())
        manager->removeListener(this);
}

DiscoveryManager* ZelChromeCastDeviceListener::discovery() const {
    auto context = context_.lock();
    return context ? &context->discoveryManager() : nullptr;
}

std::size_t ZelChromeCastDeviceListener::deviceCount() const {
    const auto* manager = discovery();
    return manager ? manager->deviceCount() : 0;
}

std::shared_ptr<const Device> ZelChromeCastDeviceListener::device(std::size_t index) const {
    const auto* manager = discovery();
    return manager ? manager->device(index) : nullptr;
}

void ZelChromeCastDeviceListener::discoveryManagerDidUpdateDeviceList() {
    if (auto delegate = delegate_.lock())
        delegate->deviceListenerDidUpdateDeviceList(*this,
                                                    static_cast<std::int64_t>(deviceCount()));
}

} // namespace zel
