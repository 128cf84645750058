#pragma once

#include "zel/platform/ui/Orientation.hpp"

#include <memory>

namespace zel {

/// Reads and forces the device orientation (for the inline mode; tests may stand in).
class DeviceOrientationProtocol {
public:
    virtual ~DeviceOrientationProtocol() = default;
    virtual void changeOrientation(platform::ui::DeviceOrientation orientation) = 0;
    virtual platform::ui::DeviceOrientation orientation() const = 0;
};

/// The current device: forcing writes its "orientation" value.
class ZelCurrentDevice : public DeviceOrientationProtocol {
public:
    static std::shared_ptr<ZelCurrentDevice> create() {
        return std::make_shared<ZelCurrentDevice>();
    }
    void changeOrientation(platform::ui::DeviceOrientation orientation) override;
    platform::ui::DeviceOrientation orientation() const override;
};

} // namespace zel
