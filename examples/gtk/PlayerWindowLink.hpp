#pragma once

#include "PlayerFullscreenLink.hpp"

#include "zel/platform/ui/gtk/WindowHost.hpp"

namespace zel::examples {

/// A player's full screen tied to its window's.
using PlayerWindowLink = PlayerFullscreenLink<platform::ui::gtk::WindowHost>;

} // namespace zel::examples
