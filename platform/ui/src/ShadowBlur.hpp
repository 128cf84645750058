#pragma once

#include "zel/platform/ui/Color.hpp"

#include <cairo.h>

namespace zel::platform::ui {

/// Paints under what was drawn into `group` (a popped group pattern) the shadow its shape
/// casts: its alpha, blurred by a Gaussian of `sigma` pixels and moved by `dx`, `dy` device
/// pixels, filled with `color`.
void paintShadow(cairo_t* cr, cairo_pattern_t* group, const Color& color, double sigma, double dx,
                 double dy);

} // namespace zel::platform::ui
