#pragma once

#include <cairo.h>

namespace zel::platform::ui {

class Label;

/// Draws the label's displayed lines with the font files the layout measured, so every glyph
/// sits where the measured advances put it.
void paintLabel(cairo_t* cr, const Label& label);

} // namespace zel::platform::ui
