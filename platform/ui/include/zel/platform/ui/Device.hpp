#pragma once

#include "zel/platform/ui/Orientation.hpp"

#include <cstdint>

namespace zel::platform::ui {

/// The device: how it is held and what kind it is. A test turns it; the component forces it by
/// writing the "orientation" value. Either way the application then decides whether the
/// interface follows.
class Device {
public:
    static Device& current();

    /// Posted on the default notification centre when the orientation changes.
    static constexpr const char* orientationDidChangeNotification = "DeviceOrientationDidChange";

    DeviceOrientation orientation() const { return orientation_; }
    UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }

    /// Writing the key "orientation": the device takes that raw value. Writing the value it
    /// already has changes nothing, and so rotates nothing.
    void setOrientationValue(std::int64_t raw);
    /// The test turns the device by hand.
    void turn(DeviceOrientation orientation);

    /// A phone held in portrait.
    void reset();

private:
    Device() = default;
    DeviceOrientation orientation_ = DeviceOrientation::portrait;
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::phone;
};

} // namespace zel::platform::ui
