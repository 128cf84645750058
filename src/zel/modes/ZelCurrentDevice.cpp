/*
 * Passes both calls to the shared current device; forcing an orientation writes its raw enum value
 * there as a 64-bit integer.
 */
#include "zel/modes/DeviceOrientationProtocol.hpp"

#include "zel/platform/ui/Device.hpp"

namespace zel {

void ZelCurrentDevice::changeOrientation(platform::ui::DeviceOrientation orientation) {
    platform::ui::Device::current().setOrientationValue(static_cast<std::int64_t>(orientation));
}

platform::ui::DeviceOrientation ZelCurrentDevice::orientation() const {
    return platform::ui::Device::current().orientation();
}

} // namespace zel
