/*
 * Picks the icon, title and content of a cast dialog from the device and connection it is given.
 * Nothing is kept between calls, so a dialog has to ask again after each change of state. The
 * title and the list agree: the "available devices" text is chosen in the same two cases in which
 * the list shows, with no connection and with a disconnected one.
 */
#include "CastDialogLooks.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/platform/cast/Device.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

namespace zel {

using namespace platform::ui;

ImagePtr castDeviceIcon(const std::shared_ptr<const platform::cast::Device>& device) {
    const bool tv = device && device->type == platform::cast::DeviceType::tv;
    return Image::namedTemplate(tv ? "icon_cast_tv" : "icon_cast_generic");
}

bool castDialogIsPad() {
    return platform::ui::Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad;
}

std::optional<std::string> castDialogTitle(const ZelChromeCastConnection* connection,
                                           const std::string& disconnecting,
                                           const std::string& connecting) {
    if (!connection)
        return localized("CHROMECAST_AVAILABLE_DEVICES");
    switch (connection->castState()) {
    case ZelCastState::unaivalable:
        return std::string();
    case ZelCastState::disconnected:
        return localized("CHROMECAST_AVAILABLE_DEVICES");
    case ZelCastState::disconnecting:
        return disconnecting;
    case ZelCastState::connecting:
        return connecting;
    case ZelCastState::connected:
        return connection->friendlyName();
    }
    return std::string();
}

bool castDialogShowsDevices(const ZelChromeCastConnection* connection) {
    return !connection || connection->castState() == ZelCastState::disconnected;
}

std::vector<std::shared_ptr<const platform::cast::Device>>
castDevicesListed(const ZelChromeCastDeviceListener& listener) {
    std::vector<std::shared_ptr<const platform::cast::Device>> devices;
    const auto count = listener.deviceCount();
    // The count is read once and devices that are gone by their turn are skipped. With a count of
    // 3 and nothing at index 1, the result has 2 entries, so a row number is an index into this
    // vector and not into the listener.
    for (std::size_t i = 0; i < count; ++i)
        if (auto device = listener.device(i))
            devices.push_back(std::move(device));
    return devices;
}

} // namespace zel
