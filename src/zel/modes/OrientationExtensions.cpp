/*
 * Converts between device positions, interface orientations and orientation masks. The functions
 * keep no state, but the first one asks the running application when the device position names no
 * orientation, so two calls with the same argument can give different answers.
 */
#include "zel/modes/OrientationExtensions.hpp"

#include "zel/platform/ui/Application.hpp"

namespace zel {

using platform::ui::DeviceOrientation;
using platform::ui::InterfaceOrientation;

InterfaceOrientation interfaceOrientation(DeviceOrientation device) {
    if (auto orientation = platform::ui::interfaceOrientationFor(device))
        return *orientation;
    return platform::ui::Application::shared().statusBarOrientation();
}

bool maskContains(unsigned mask, InterfaceOrientation orientation) {
    if (mask == platform::ui::maskAll)
        return true;
    return platform::ui::maskIncludes(mask, orientation);
}

std::vector<InterfaceOrientation> maskOrientations(unsigned mask) {
    std::vector<InterfaceOrientation> result;
    for (auto orientation :
         {InterfaceOrientation::landscapeLeft, InterfaceOrientation::landscapeRight,
          InterfaceOrientation::portrait, InterfaceOrientation::portraitUpsideDown})
        if (platform::ui::maskIncludes(mask, orientation))
            result.push_back(orientation);
    return result;
}

DeviceOrientation forcedDeviceOrientation(InterfaceOrientation orientation) {
    // Raw 3 stays 3, while 0, 1 and 5 all end as portrait; the range check keeps the cast to the
    // shared values.
    const int raw = static_cast<int>(orientation);
    return raw >= 2 && raw <= 4 ? DeviceOrientation(raw) : DeviceOrientation::portrait;
}

} // namespace zel
