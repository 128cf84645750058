#pragma once

#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::cast {
struct Device;
}

namespace zel {

class ZelChromeCastConnection;
class ZelChromeCastDeviceListener;

/// "icon_cast_tv" for a TV, "icon_cast_generic" for any other device and for none.
platform::ui::ImagePtr castDeviceIcon(const std::shared_ptr<const platform::cast::Device>& device);
/// True on a tablet.
bool castDialogIsPad();
/// The dialog's title for the connection's state (the device's name once connected);
/// `disconnecting` and `connecting` are the texts of those two states.
std::optional<std::string> castDialogTitle(const ZelChromeCastConnection* connection,
                                           const std::string& disconnecting,
                                           const std::string& connecting);
/// The devices list shows with no connection and while none is made or going.
bool castDialogShowsDevices(const ZelChromeCastConnection* connection);
/// The listener's devices as they are now, for the list's rows to index into: the list may
/// change between reading its count and its devices, so none is kept past its end.
std::vector<std::shared_ptr<const platform::cast::Device>>
castDevicesListed(const ZelChromeCastDeviceListener& listener);

} // namespace zel
