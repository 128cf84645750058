#pragma once

#include <filesystem>

namespace zel::platform {

/// The folder of the library's own resources (strings tables, fonts, interface images) when
/// no host names one: "../share/zelplayer/resources" from the program the library is linked
/// into (a relocated install), else in the prefix the library was built for, else the source
/// tree it was built from. Empty when none exists.
std::filesystem::path libraryResourcesDirectory();

} // namespace zel::platform
