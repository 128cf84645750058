/*
 * Translates colours, rectangles and image surfaces into calls on the caller's Cairo context. The
 * source colour and the path are left set on the context for the caller to use, while painting a
 * surface restores the context afterwards.
 */
#include "CairoDrawing.hpp"

#include <algorithm>
#include <cmath>

namespace zel::platform::ui {

void setSourceColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    // A radius of 30 on a 100x20 rectangle becomes 10, so opposite corners never overlap.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    // Without a new sub-path, the first arc would be joined by a line to the context's current
    // point. Each later arc is joined to the one before, which draws the straight edges.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void paintSurface(cairo_t* cr, cairo_surface_t* surface, const Rect& rect,
                  std::optional<Color> tint) {
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w <= 0 || h <= 0 || rect.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, rect.minX(), rect.minY());
    // From here one unit is one surface pixel: 200 pixels across 100 points scale by 0.5. The
    // early return has excluded division by zero.
    cairo_scale(cr, rect.width() / w, rect.height() / h);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // Repeats the border pixels outwards, so filtering does not blend the edges with transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    if (tint) {
        setSourceColor(cr, *tint);
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

} // namespace zel::platform::ui
