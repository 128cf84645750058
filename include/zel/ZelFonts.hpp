#pragma once

#include "zel/ZelBundle.hpp"
#include "zel/platform/ui/Font.hpp"

#include <string>

namespace zel {

/// Registers the font file "<fontName><fontExtension>" of `bundle` with the platform's fonts.
/// A refused registration (the font is known already) prints a notice and goes on; a missing
/// or unreadable file registers nothing.
void registerFont(const ZelBundle& bundle, const std::string& fontName,
                  const std::string& fontExtension);

/// The font of that name and size, registered from the bundle on first need; the system font
/// of the same size when it cannot be had.
platform::ui::Font getRoboto(const std::string& fontName, double size);

} // namespace zel
