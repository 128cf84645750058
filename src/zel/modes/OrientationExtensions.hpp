#pragma once

#include "zel/platform/ui/Orientation.hpp"

#include <vector>

namespace zel {

/// The interface orientation of a device position (same raw value); for unknown, face up and
/// face down the application's current status-bar orientation.
platform::ui::InterfaceOrientation interfaceOrientation(platform::ui::DeviceOrientation device);

/// Whether `mask` holds `orientation`. The mask `all` holds every orientation (unknown too);
/// other masks hold what their bits name.
bool maskContains(unsigned mask, platform::ui::InterfaceOrientation orientation);
/// The orientations of `mask`: landscape left, landscape right, portrait, upside down, as far
/// as the mask holds them.
std::vector<platform::ui::InterfaceOrientation> maskOrientations(unsigned mask);

/// The device position written to force `orientation`: the same raw value for 2, 3 and 4,
/// portrait for anything else.
platform::ui::DeviceOrientation
forcedDeviceOrientation(platform::ui::InterfaceOrientation orientation);

} // namespace zel
