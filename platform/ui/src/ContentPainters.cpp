/*
 * Paints the built-in kinds of view with Cairo. paintBuiltInContent picks a painter by the view's
 * dynamic type for what lies under the subviews, and paintBuiltInForeground does the same for what
 * lies over them. A slider takes part in both passes, and its two painters derive the same split
 * point so that the track halves meet under the thumb.
 */
#include "ContentPainters.hpp"

#include "CairoDrawing.hpp"
#include "CairoSurfaces.hpp"
#include "LabelPainter.hpp"
#include "zel/platform/ui/GradientView.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/Slider.hpp"

#include <cmath>

namespace zel::platform::ui {

namespace {

// Used for the slider's maximum track and the progress track when the view sets no colour of its
// own.
const Color trackGray = Color::rgba(0.89, 0.89, 0.91);

void paintImage(cairo_t* cr, const ImageView& view) {
    if (!view.image())
        return;
    // SurfaceRef tests the Cairo status as well as the pointer, so an image that yields no usable
    // surface is skipped.
    if (auto surface = surfaceForImage(*view.image()))
        paintSurface(cr, surface.surface, view.imageRect(), view.renderedTint());
}

void fillRounded(cairo_t* cr, const Rect& r, double radius, const Color& color) {
    if (r.isEmpty())
        return;
    roundedRectPath(cr, r, radius);
    setSourceColor(cr, color);
    cairo_fill(cr);
}

// The maximum track lies beneath the slider's subviews (a buffer bar), the minimum track and
// the thumb above them, as the platform stacks its own track and thumb views.
void paintSliderTrack(cairo_t* cr, const Slider& slider, const Rect& b) {
    Rect track = slider.trackRect(b);
    Rect thumb = slider.thumbRect(b, track, slider.value());
    // The split is the middle of the thumb, kept on the track: with a track from 0 to 200 and the
    // thumb centred at 50, this pass fills 50 to 200 and paintSliderThumb fills 0 to 50.
    // std::clamp requires minX not to exceed maxX, so trackRect must not return a negative width.
    double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    fillRounded(cr, {split, track.minY(), track.maxX() - split, track.height()}, track.height() / 2,
                slider.maximumTrackTintColor.value_or(trackGray));
}

void paintSliderThumb(cairo_t* cr, const Slider& slider, const Rect& b) {
    Rect track = slider.trackRect(b);
    Rect thumb = slider.thumbRect(b, track, slider.value());
    double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    fillRounded(cr, {track.minX(), track.minY(), split - track.minX(), track.height()},
                track.height() / 2, slider.minimumTrackTintColor.value_or(slider.tintColor()));
    if (auto image = slider.currentThumbImage()) {
        if (auto surface = surfaceForImage(*image))
            paintSurface(cr, surface.surface, thumb);
        // A custom thumb image replaces the default disc entirely, even if no surface could be
        // made for it.
        return;
    }
    // The default thumb: a white disc with a faint rim standing in for its soft shadow.
    Rect rim = thumb.inset({-0.5, -0.5, -0.5, -0.5});
    // Painted from back to front: the shadow shifted down by one, the rim, then the disc on top,
    // leaving only their edges visible.
    fillRounded(cr, rim.offsetBy(0, 1), rim.width() / 2, Color::black().withAlpha(0.12));
    fillRounded(cr, rim, rim.width() / 2, Color::black().withAlpha(0.06));
    fillRounded(cr, thumb, thumb.width() / 2, slider.thumbTintColor.value_or(Color::whiteColor()));
}

void paintProgress(cairo_t* cr, const ProgressView& view, const Rect& b) {
    double radius = std::min(b.height(), b.width()) / 2;
    fillRounded(cr, b, radius, view.trackTintColor.value_or(trackGray));
    // At zero progress the width is 0 and fillRounded draws nothing, leaving just the track.
    fillRounded(cr, {b.minX(), b.minY(), b.width() * view.progress(), b.height()}, radius,
                view.progressTintColor.value_or(view.tintColor()));
}

// One still frame of the spinner: eight spokes fading around the circle.
void paintSpinner(cairo_t* cr, const ActivityIndicatorView& view, const Rect& b) {
    bool white = view.style() == ActivityIndicatorStyle::white ||
                 view.style() == ActivityIndicatorStyle::whiteLarge;
    Color color = view.color.value_or(white ? Color::whiteColor() : Color::gray());
    double size = std::min(b.width(), b.height());
    if (size <= 0)
        return;
    constexpr int spokes = 8;
    cairo_save(cr);
    // With the origin at the centre, the spokes need only sine and cosine. The save and restore
    // pair keeps the shift, line cap and width from reaching later drawing.
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, size * 0.09);
    for (int i = 0; i < spokes; ++i) {
        // The first spoke points up, and since y grows downwards the rest follow clockwise, 45
        // degrees apart. Opacity falls by a tenth per spoke, from full to 0.3 on the eighth. For a
        // size of 20 a spoke runs from 4.4 to 9 from the centre.
        double angle = -M_PI / 2 + 2 * M_PI * i / spokes;
        double inner = size * 0.22, outer = size * 0.45;
        cairo_move_to(cr, inner * std::cos(angle), inner * std::sin(angle));
        cairo_line_to(cr, outer * std::cos(angle), outer * std::sin(angle));
        setSourceColor(cr, color.withAlpha(color.alpha * (1 - 0.1 * i)));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void paintGradient(cairo_t* cr, const GradientView& view, const Rect& b) {
    if (view.colors.empty() || b.isEmpty())
        return;
    cairo_pattern_t* pattern;
    cairo_save(cr);
    // The clip is set before the scaling below, so the corner radius is measured in view units and
    // the corners are not stretched.
    roundedRectPath(cr, b, view.layer().cornerRadius);
    cairo_clip(cr);
    // The gradient is defined in the unit square; stretching it turns circles into ellipses.
    cairo_translate(cr, b.minX(), b.minY());
    cairo_scale(cr, b.width(), b.height());
    Point s = view.startPoint, e = view.endPoint;
    if (view.type == GradientType::radial) {
        // The distance from start to end on each axis gives the ellipse's half-axes. A radius of
        // the larger one is drawn and the other axis is shrunk: rx 0.5 and ry 0.25 give r 0.5 with
        // y scaled by 0.5.
        double rx = std::abs(e.x - s.x), ry = std::abs(e.y - s.y);
        cairo_translate(cr, s.x, s.y);
        double r = std::max(rx, ry);
        // Start and end coincide, so there is no radius to draw; the early exit must still undo
        // the save above.
        if (r <= 0) {
            cairo_restore(cr);
            return;
        }
        // An axis with no extent keeps scale 1, because a zero scale would make the matrix
        // singular and put the Cairo context into an error state.
        cairo_scale(cr, rx > 0 ? rx / r : 1, ry > 0 ? ry / r : 1);
        pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
    } else {
        pattern = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
    }
    std::size_t n = view.colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Colours without a location of their own are spread evenly by index, so three colours
        // fall at 0, 0.5 and 1. A single colour sits at 0, which avoids dividing by zero.
        double at = i < view.locations.size() ? view.locations[i]
                    : n == 1                  ? 0
                                              : double(i) / double(n - 1);
        const Color& c = view.colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, at, c.red, c.green, c.blue, c.alpha);
    }
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    // The context holds its own reference from cairo_set_source, so this releases only the one
    // from creation.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

} // namespace

// The first matching type wins, so a class derived from another one listed here would have to be
// tested before it.
void paintBuiltInContent(cairo_t* cr, const View& view, const Rect& b) {
    if (auto* label = dynamic_cast<const Label*>(&view))
        paintLabel(cr, *label);
    else if (auto* image = dynamic_cast<const ImageView*>(&view))
        paintImage(cr, *image);
    else if (auto* slider = dynamic_cast<const Slider*>(&view))
        paintSliderTrack(cr, *slider, b);
    else if (auto* progress = dynamic_cast<const ProgressView*>(&view))
        paintProgress(cr, *progress, b);
    else if (auto* spinner = dynamic_cast<const ActivityIndicatorView*>(&view))
        paintSpinner(cr, *spinner, b);
    else if (auto* gradient = dynamic_cast<const GradientView*>(&view))
        paintGradient(cr, *gradient, b);
}

void paintBuiltInForeground(cairo_t* cr, const View& view, const Rect& b) {
    if (auto* slider = dynamic_cast<const Slider*>(&view))
        paintSliderThumb(cr, *slider, b);
}

} // namespace zel::platform::ui
