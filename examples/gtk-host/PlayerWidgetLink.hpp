#pragma once

#include "PlayerFullscreenLink.hpp"

#include "zel/platform/ui/gtk/PlayerWidget.hpp"

namespace zel::examples {

/// A player's full screen tied to its widget's.
using PlayerWidgetLink = PlayerFullscreenLink<platform::ui::gtk::PlayerWidget>;

} // namespace zel::examples
