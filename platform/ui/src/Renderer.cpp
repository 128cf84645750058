/*
 * Paints a view tree through Cairo, either whole into a bitmap or cut into layers between views
 * that the caller draws itself. The walk goes from paintRoot down through paintView,
 * paintComposited and paintLayer, which calls paintView again for the subviews, so the Cairo
 * matrix, the clip and the running opacity build up with depth. For layered painting the whole
 * tree is walked on each call, and a counter of the left-out views met so far decides whether a
 * step really paints. Layout has to run before the walk, because the walk reads the presented
 * bounds.
 */
#include "zel/platform/ui/Renderer.hpp"

#include "CairoDrawing.hpp"
#include "CairoSurfaces.hpp"
#include "ContentPainters.hpp"
#include "ShadowBlur.hpp"
#include "zel/platform/ui/GraphicsContext.hpp"

#include <algorithm>
#include <cmath>

namespace zel::platform::ui {

namespace {

// Below this alpha a view counts as invisible, as it does for touches.
constexpr double invisibleAlpha = 0.01;

// Holds the state of one walk. The count of left-out views only grows, so each layer needs a fresh
// painter, while several roots painted for the same layer must share one.
class TreePainter {
public:
    TreePainter(cairo_t* cr, double scale) : cr_(cr), context_(cr, scale), scale_(scale) {}

    /// Paints only what lies between the `layer`-th and the next view that `leaveOut` names,
    /// and notes where each of those views lies.
    void setLayer(const std::function<bool(const View&)>* leaveOut, std::size_t layer,
                  std::vector<PicturePlacement>* placements) {
        // The function and the vector are kept by pointer, so both must outlive the walk.
        leaveOut_ = leaveOut;
        layer_ = layer;
        placements_ = placements;
        // Keeps the inverse of the matrix in force now, before any root is moved into place.
        // Placements are later expressed in this space, so this call has to come after the
        // caller's own transforms and before the first paintRoot.
        cairo_get_matrix(cr_, &base_);
        cairo_matrix_invert(&base_);
    }

    void paintRoot(View& view) {
        PresentationState shown = view.presentation();
        if (view.isHidden() || shown.alpha < invisibleAlpha)
            return;
        // A root's own position and transform are ignored: the top left corner of its bounds lands
        // on the current origin. The translation is not undone here, so a caller that goes on
        // using the context must save and restore around the call.
        cairo_translate(cr_, -shown.bounds.minX(), -shown.bounds.minY());
        paintComposited(view, shown);
    }

private:
    // With no function set everything is painted. Otherwise layer 0 ends at the first left-out
    // view, layer 1 runs from there to the second, and so on; the other steps still walk the tree
    // to keep count, matrix and clip right.
    bool painting() const { return !leaveOut_ || passed_ == layer_; }

    void paintView(View& view) {
        PresentationState shown = view.presentation();
        // Skipping a view skips its subtree too, so left-out views inside it are neither counted
        // nor given a placement.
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
        // The position names the centre of the bounds, and the transform turns about that point.
        // With position (50, 40) and bounds 100 by 80 starting at (0, 20), this moves by (-50,
        // -60), so the corner (0, 20) ends at (0, 0) in the superview.
        cairo_translate(cr_, -shown.bounds.width() / 2 - shown.bounds.minX(),
                        -shown.bounds.height() / 2 - shown.bounds.minY());
        paintComposited(view, shown);
        cairo_restore(cr_);
    }

    // Alpha and shadow apply to the view with its subtree as one picture.
    void paintComposited(View& view, const PresentationState& shown) {
        const Layer& layer = view.layer();
        Color shadow = layer.shadowColor.value_or(Color::black());
        // The shadow is painted beside the group, not through it, so the view's alpha must be
        // multiplied in here: shadow opacity 0.5 on an opaque colour with view alpha 0.5 gives
        // 0.25.
        shadow.alpha *= std::clamp(layer.shadowOpacity, 0.0, 1.0) * shown.alpha;
        double outerOpacity = opacity_;
        // Carries the product of the alphas from the root down, for the placements only; painting
        // gets its alpha from the groups. Both ways out must put the outer value back, or later
        // siblings would be noted as too faint.
        opacity_ *= shown.alpha;
        // An opaque view without a shadow needs no intermediate picture and paints straight into
        // the target.
        if (shadow.alpha <= 0 && shown.alpha >= 1) {
            paintLayer(view, shown);
            opacity_ = outerOpacity;
            return;
        }
        // Read before the subtree is walked, since a left-out view inside may advance the count.
        // The shadow thus belongs to the layer in which the view begins.
        bool painted = painting();
        // The group is opened even when nothing is being painted yet, because a later part of the
        // subtree may belong to this layer. If it stays empty, compositing it changes nothing.
        cairo_push_group(cr_);
        paintLayer(view, shown);
        cairo_pattern_t* group = cairo_pop_group(cr_);
        opacity_ = outerOpacity;
        if (shadow.alpha > 0 && painted) {
            // The offset is in points of the screen, unturned by the view's transform.
            double dx = layer.shadowOffset.width * scale_, dy = layer.shadowOffset.height * scale_;
            // Must come before the group itself is painted, so that the shadow lies beneath it.
            // Half the radius serves as sigma: radius 6 at scale 2 blurs with a sigma of 6 pixels.
            paintShadow(cr_, group, shadow, layer.shadowRadius * scale_ / 2, dx, dy);
        }
        cairo_set_source(cr_, group);
        cairo_paint_with_alpha(cr_, shown.alpha);
        cairo_pattern_destroy(group);
    }

    void paintLayer(View& view, const PresentationState& shown) {
        const Layer& layer = view.layer();
        Rect b = shown.bounds;
        if (painting() && shown.backgroundColor && shown.backgroundColor->alpha > 0) {
            roundedRectPath(cr_, b, layer.cornerRadius);
            setSourceColor(cr_, *shown.backgroundColor);
            cairo_fill(cr_);
        }
        // Limits the clip to the content and the subviews; the border further down is stroked
        // after the restore, free of this view's own clip.
        cairo_save(cr_);
        if (view.clipsToBounds()) {
            roundedRectPath(cr_, b, layer.cornerRadius);
            cairo_clip(cr_);
        }
        if (painting())
            paintBuiltInContent(cr_, view, b);
        // The left-out view's background and built-in content are already in the current layer.
        // leaveOut advances the count, so its subviews, foreground and border fall into the next
        // layer and lie over whatever the caller puts in between.
        if (leaveOut_ && (*leaveOut_)(view)) {
            leaveOut(view, b);
        } else if (painting()) {
            cairo_save(cr_);
            GraphicsContext::Scope scope(context_);
            view.draw(b);
            cairo_restore(cr_);
        }
        auto subviews = view.subviews();
        // Painted in list order, so a later subview covers an earlier one.
        for (const auto& sub : subviews)
            paintView(*sub);
        if (painting())
            paintBuiltInForeground(cr_, view, b);
        cairo_restore(cr_);
        // The border lies over the content and the subviews, inside the bounds.
        if (painting() && layer.borderWidth > 0 && layer.borderColor.alpha > 0) {
            double w = layer.borderWidth;
            // A stroke reaches half its width to either side of the path. With width 4 and corner
            // radius 10 the path runs 2 inside the bounds with radius 8, so the outer edge meets
            // the bounds with radius 10.
            roundedRectPath(cr_, b.inset({w / 2, w / 2, w / 2, w / 2}), layer.cornerRadius - w / 2);
            cairo_set_line_width(cr_, w);
            setSourceColor(cr_, layer.borderColor);
            cairo_stroke(cr_);
        }
    }

    // Counts the view in every layer, whether or not that layer is being painted, so each call
    // yields the full list of placements.
    void leaveOut(View& view, const Rect& bounds) {
        ++passed_;
        if (!placements_)
            return;
        cairo_matrix_t m, toPicture;
        cairo_get_matrix(cr_, &m);
        // Applies the view's matrix first and the inverse base second, which maps view coordinates
        // to the space the context had in setLayer.
        cairo_matrix_multiply(&toPicture, &m, &base_);
        double x0, y0, x1, y1;
        cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
        Rect clip{x0, y0, x1 - x0, y1 - y0};
        double left = std::max(bounds.minX(), clip.minX()),
               top = std::max(bounds.minY(), clip.minY());
        double right = std::min(bounds.maxX(), clip.maxX());
        double bottom = std::min(bounds.maxY(), clip.maxY());
        // Lies in the view's own coordinates. When bounds and clip do not meet, the size becomes
        // zero instead of negative: bounds ending at 100 and a clip starting at 120 give width 0.
        Rect visible{left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
        placements_->push_back(
            {view.shared(),
             {toPicture.xx, toPicture.yx, toPicture.xy, toPicture.yy, toPicture.x0, toPicture.y0},
             bounds,
             visible,
             opacity_});
    }

    cairo_t* cr_;
    GraphicsContext context_;
    double scale_;
    const std::function<bool(const View&)>* leaveOut_ = nullptr;
    std::size_t layer_ = 0;
    std::size_t passed_ = 0;
    std::vector<PicturePlacement>* placements_ = nullptr;
    cairo_matrix_t base_;
    double opacity_ = 1;
};

void setTextOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted outlines at fractional positions: the glyphs land where layout measured them.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

} // namespace

Bitmap Renderer::render(View& view, double scale) {
    view.layoutIfNeeded();
    Rect b = view.presentation().bounds;
    // Part pixels round up, so 100.2 becomes 101. The small subtraction keeps floating-point noise
    // from adding a pixel: 201.0000000001 stays 201.
    int w = int(std::ceil(b.width() * scale - 1e-9)), h = int(std::ceil(b.height() * scale - 1e-9));
    if (scale <= 0 || w <= 0 || h <= 0)
        return {};
    SurfaceRef surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (!surface)
        return {};
    cairo_t* cr = cairo_create(surface.surface);
    setTextOptions(cr);
    cairo_scale(cr, scale, scale);
    TreePainter(cr, scale).paintRoot(view);
    cairo_destroy(cr);
    return bitmapFromSurface(surface.surface);
}

std::vector<PicturePlacement>
LayeredPainter::paintLayer(const std::vector<Root>& roots, _cairo* cairo, double scale,
                           const std::function<bool(const View&)>& leaveOut, std::size_t layer) {
    std::vector<PicturePlacement> placements;
    if (!cairo || scale <= 0)
        return placements;
    cairo_save(cairo);
    setTextOptions(cairo);
    // One painter serves all the roots, so the layer number counts left-out views across them in
    // order, not anew for each root.
    TreePainter painter(cairo, scale);
    painter.setLayer(&leaveOut, layer, &placements);
    for (const auto& root : roots) {
        if (!root.view)
            continue;
        root.view->layoutIfNeeded();
        cairo_save(cairo);
        cairo_translate(cairo, root.origin.x, root.origin.y);
        painter.paintRoot(*root.view);
        cairo_restore(cairo);
    }
    cairo_restore(cairo);
    return placements;
}

bool renderToPng(View& view, const std::string& path, double scale) {
    Bitmap bitmap = Renderer::render(view, scale);
    return bitmap.width > 0 && bitmap.writePng(path);
}

} // namespace zel::platform::ui
