#include "CastDialogLooks.hpp"

#include "zel/platform/cast/Device.hpp"
#include "zel/platform/ui/Device.hpp"

namespace zel {

using namespace platform::ui;

ImagePtr castTemplateImage(const char* name) {
    auto image = Image::named(name);
    return image ? image->withRenderingMode(ImageRenderingMode::alwaysTemplate) : nullptr;
}

ImagePtr castDeviceIcon(const std::shared_ptr<const platform::cast::Device>& device) {
    const bool tv = device && device->type == platform::cast::DeviceType::tv;
    return castTemplateImage(tv ? "icon_cast_tv" : "icon_cast_generic");
}

void setTextIfChanged(Label& label, std::optional<std::string> text) {
    if (label.text() != text)
        label.setText(std::move(text));
}

bool castDialogIsPad() {
    return platform::ui::Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad;
}

} // namespace zel
