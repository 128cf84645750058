#pragma once

#include <optional>
#include <string>

namespace zel::platform::cast {

enum class DeviceType { generic, tv, speaker, speakerGroup };

/// A receiver found by discovery. Shared as `std::shared_ptr<const Device>`: the same device
/// is the same object for as long as it stays in the list.
struct Device {
    /// Unique among the devices the library knows.
    std::string deviceID;
    std::optional<std::string> friendlyName;
    std::optional<std::string> modelName;
    DeviceType type = DeviceType::generic;
};

} // namespace zel::platform::cast
