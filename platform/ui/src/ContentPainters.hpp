#pragma once

#include "zel/platform/ui/Geometry.hpp"

#include <cairo.h>

namespace zel::platform::ui {

class View;

/// Draws what a view of a known kind shows over its background (text, image, track, spinner,
/// gradient) in its bounds coordinates. Views of other kinds draw nothing here.
void paintBuiltInContent(cairo_t* cr, const View& view, const Rect& bounds);
/// Draws what a view of a known kind shows above its subviews (a slider's thumb).
void paintBuiltInForeground(cairo_t* cr, const View& view, const Rect& bounds);

} // namespace zel::platform::ui
