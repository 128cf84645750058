#include "zel/platform/ui/Renderer.hpp"

#include "CairoDrawing.hpp"
#include "CairoSurfaces.hpp"
#include "ContentPainters.hpp"
#include "ShadowBlur.hpp"
#include "zel/platform/ui/GraphicsContext.hpp"

#include <cmath>

namespace zel::platform::ui {

namespace {

// Below this alpha a view counts as invisible, as it does for touches.
constexpr double invisibleAlpha = 0.01;

class TreePainter {
public:
    TreePainter(cairo_t* cr, double scale) : cr_(cr), context_(cr, scale), scale_(scale) {}

    void paintRoot(View& view) {
        PresentationState shown = view.presentation();
        if (view.isHidden() || shown.alpha < invisibleAlpha)
            return;
        cairo_translate(cr_, -shown.bounds.minX(), -shown.bounds.minY());
        paintComposited(view, shown);
    }

private:
    void paintView(View& view) {
        PresentationState shown = view.presentation();
        if (view.isHidden() || shown.alpha < invisibleAlpha)
            return;
        const AffineTransform& t = shown.transform;
        if (t.a * t.d - t.b * t.c == 0)
            return; // flattened to nothing; Cairo would refuse the matrix
        cairo_save(cr_);
        cairo_translate(cr_, shown.position.x, shown.position.y);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr_, &m);
        cairo_translate(cr_, -shown.bounds.width() / 2 - shown.bounds.minX(),
                        -shown.bounds.height() / 2 - shown.bounds.minY());
        paintComposited(view, shown);
        cairo_restore(cr_);
    }

    // Alpha and shadow apply to the view with its subtree as one picture.
    void paintComposited(View& view, const PresentationState& shown) {
        const Layer& layer = view.layer();
        Color shadow = layer.shadowColor.value_or(Color::black());
        shadow.alpha *= std::clamp(layer.shadowOpacity, 0.0, 1.0) * shown.alpha;
        if (shadow.alpha <= 0 && shown.alpha >= 1) {
            paintLayer(view, shown);
            return;
        }
        cairo_push_group(cr_);
        paintLayer(view, shown);
        cairo_pattern_t* group = cairo_pop_group(cr_);
        if (shadow.alpha > 0) {
            // The offset is in points of the screen, unturned by the view's transform.
            double dx = layer.shadowOffset.width * scale_, dy = layer.shadowOffset.height * scale_;
            paintShadow(cr_, group, shadow, layer.shadowRadius * scale_ / 2, dx, dy);
        }
        cairo_set_source(cr_, group);
        cairo_paint_with_alpha(cr_, shown.alpha);
        cairo_pattern_destroy(group);
    }

    void paintLayer(View& view, const PresentationState& shown) {
        const Layer& layer = view.layer();
        Rect b = shown.bounds;
        if (shown.backgroundColor && shown.backgroundColor->alpha > 0) {
            roundedRectPath(cr_, b, layer.cornerRadius);
            setSourceColor(cr_, *shown.backgroundColor);
            cairo_fill(cr_);
        }
        cairo_save(cr_);
        if (view.clipsToBounds()) {
            roundedRectPath(cr_, b, layer.cornerRadius);
            cairo_clip(cr_);
        }
        paintBuiltInContent(cr_, view, b);
        {
            cairo_save(cr_);
            GraphicsContext::Scope scope(context_);
            view.draw(b);
            cairo_restore(cr_);
        }
        auto subviews = view.subviews();
        for (const auto& sub : subviews)
            paintView(*sub);
        paintBuiltInForeground(cr_, view, b);
        cairo_restore(cr_);
        // The border lies over the content and the subviews, inside the bounds.
        if (layer.borderWidth > 0 && layer.borderColor.alpha > 0) {
            double w = layer.borderWidth;
            roundedRectPath(cr_, b.inset({w / 2, w / 2, w / 2, w / 2}), layer.cornerRadius - w / 2);
            cairo_set_line_width(cr_, w);
            setSourceColor(cr_, layer.borderColor);
            cairo_stroke(cr_);
        }
    }

    cairo_t* cr_;
    GraphicsContext context_;
    double scale_;
};

} // namespace

Bitmap Renderer::render(View& view, double scale) {
    view.layoutIfNeeded();
    Rect b = view.presentation().bounds;
    int w = int(std::ceil(b.width() * scale - 1e-9)), h = int(std::ceil(b.height() * scale - 1e-9));
    if (scale <= 0 || w <= 0 || h <= 0)
        return {};
    SurfaceRef surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (!surface)
        return {};
    cairo_t* cr = cairo_create(surface.surface);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted outlines at fractional positions: the glyphs land where layout measured them.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_scale(cr, scale, scale);
    TreePainter(cr, scale).paintRoot(view);
    cairo_destroy(cr);
    return bitmapFromSurface(surface.surface);
}

bool renderToPng(View& view, const std::string& path, double scale) {
    Bitmap bitmap = Renderer::render(view, scale);
    return bitmap.width > 0 && bitmap.writePng(path);
}

} // namespace zel::platform::ui
