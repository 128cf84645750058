#pragma once

#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel::platform::cast {
struct Device;
}

namespace zel {

/// A bundle image drawn in its view's tint; none when the bundle lacks it.
platform::ui::ImagePtr castTemplateImage(const char* name);
/// "icon_cast_tv" for a TV, "icon_cast_generic" for any other device and for none.
platform::ui::ImagePtr castDeviceIcon(const std::shared_ptr<const platform::cast::Device>& device);
/// Sets the text only when it differs: the dialogs refresh themselves at every layout pass,
/// and a new text asks for another one.
void setTextIfChanged(platform::ui::Label& label, std::optional<std::string> text);
/// True on a tablet.
bool castDialogIsPad();

} // namespace zel
