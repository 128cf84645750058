/*
 * Holds the process-wide device orientation and interface idiom, and announces turns to observers
 * and the application.
 */
#include "zel/platform/ui/Device.hpp"

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/Application.hpp"

namespace zel::platform::ui {

Device& Device::current() {
    static Device device;
    return device;
}

void Device::setOrientationValue(std::int64_t raw) {
    // Values outside 0 to 6 are ignored before the cast.
    if (raw < 0 || raw > 6)
        return;
    turn(DeviceOrientation(raw));
}

void Device::turn(DeviceOrientation orientation) {
    if (orientation == orientation_)
        return;
    // Stored first, so observers and the rotation attempt read the new value.
    orientation_ = orientation;
    NotificationCenter::defaultCenter().post({orientationDidChangeNotification, this, {}});
    Application::shared().attemptRotationToDeviceOrientation();
}

// Restores the defaults without notifying anyone.
void Device::reset() {
    orientation_ = DeviceOrientation::portrait;
    idiom_ = UserInterfaceIdiom::phone;
}

} // namespace zel::platform::ui
