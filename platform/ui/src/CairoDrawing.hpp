#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/Geometry.hpp"

#include <cairo.h>

#include <optional>

namespace zel::platform::ui {

void setSourceColor(cairo_t* cr, const Color& color);
/// A rectangle with circular corners; the radius is limited to half the shorter side.
void roundedRectPath(cairo_t* cr, const Rect& rect, double radius);
/// Stretches `surface` over `rect`; with a tint, paints the tint through the surface's alpha.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, const Rect& rect,
                  std::optional<Color> tint = {});

} // namespace zel::platform::ui
