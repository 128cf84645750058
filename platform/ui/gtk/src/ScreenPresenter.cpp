#include "ScreenPresenter.hpp"

#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ContentPlacement.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/Window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace zel::platform::ui::gtk {

namespace {

bool isVideo(const View& view) {
    return dynamic_cast<const VideoSurface*>(&view) != nullptr;
}

bool subtreeAnimates(const View& view) {
    if (view.isHidden())
        return false;
    if (view.hasRunningAnimations())
        return true;
    for (const auto& sub : view.subviews())
        if (subtreeAnimates(*sub))
            return true;
    return false;
}

// A root may be shown by two presenters at once (a widget and its full-screen window).
std::multiset<const View*>& embeddedRoots() {
    static std::multiset<const View*> roots;
    return roots;
}

void forgetRoot(const View* root) {
    auto found = embeddedRoots().find(root);
    if (found != embeddedRoots().end())
        embeddedRoots().erase(found);
}

const cairo_user_data_key_t kPictureOwner{};

// The surface reads the frame's bytes where they are and keeps them alive with the frame.
cairo_surface_t* surfaceFor(const VideoPicture& picture) {
    if (!picture.data || picture.width <= 0 || picture.height <= 0 ||
        picture.stride < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, picture.width) ||
        picture.stride % 4 != 0)
        return nullptr;
    // Cairo only reads a surface it paints from: the cast leads to no write.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(picture.data), CAIRO_FORMAT_RGB24, picture.width, picture.height,
        picture.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_user_data(
        surface, &kPictureOwner, new std::shared_ptr<const void>(picture.owner),
        [](void* held) { delete static_cast<std::shared_ptr<const void>*>(held); });
    return surface;
}

// The texture takes the frame's bytes as they are and keeps them alive with the frame.
GdkTexture* textureFor(const VideoPicture& picture) {
    auto* owner = new std::shared_ptr<const void>(picture.owner);
    GBytes* bytes = g_bytes_new_with_free_func(
        picture.data, std::size_t(picture.stride) * std::size_t(picture.height),
        [](gpointer held) { delete static_cast<std::shared_ptr<const void>*>(held); }, owner);
    // Video frames are opaque, so their words are premultiplied already: GDK's default format,
    // which its renderers take without converting.
    GdkTexture* texture = gdk_memory_texture_new(picture.width, picture.height, GDK_MEMORY_DEFAULT,
                                                 bytes, std::size_t(picture.stride));
    g_bytes_unref(bytes);
    return texture;
}

// Sets `surface` as the source through a raster-source pattern. A Cairo node records a surface
// source as a snapshot of the surface, which copies the whole surface when the surface goes
// (a frame's worth of bytes at every frame); a raster source is only asked for the surface
// when it is painted, and holds a reference per copy of the pattern.
void setSourceWithoutSnapshot(cairo_t* cr, cairo_surface_t* surface) {
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_raster_source(
        cairo_surface_reference(surface), cairo_surface_get_content(surface), width, height);
    cairo_raster_source_pattern_set_acquire(
        pattern,
        [](cairo_pattern_t*, void* held, cairo_surface_t*, const cairo_rectangle_int_t*) {
            return cairo_surface_reference(static_cast<cairo_surface_t*>(held));
        },
        [](cairo_pattern_t*, void*, cairo_surface_t* acquired) {
            cairo_surface_destroy(acquired);
        });
    cairo_raster_source_pattern_set_snapshot(pattern, [](cairo_pattern_t*, void* held) {
        cairo_surface_reference(static_cast<cairo_surface_t*>(held));
        return CAIRO_STATUS_SUCCESS;
    });
    cairo_raster_source_pattern_set_finish(pattern, [](cairo_pattern_t*, void* held) {
        cairo_surface_destroy(static_cast<cairo_surface_t*>(held));
    });
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

// Where the views `leaveOut` names lie, found by a walk that paints nothing, on a context with
// the matrix and the clip of `cr` (the layers' own passes find the same).
std::vector<PicturePlacement> placementsOf(const std::vector<LayeredPainter::Root>& roots,
                                           cairo_t* cr, double scale,
                                           const std::function<bool(const View&)>& leaveOut) {
    cairo_surface_t* nothing = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* walk = cairo_create(nothing);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(walk, &matrix);
    cairo_rectangle(walk, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(walk);
    // No layer has this number: nothing is painted, every left-out view is met.
    auto found = LayeredPainter::paintLayer(roots, walk, scale, leaveOut, SIZE_MAX);
    cairo_destroy(walk);
    cairo_surface_destroy(nothing);
    return found;
}

// Clips `cr` to `area` less the device pixels in `covered` (`scale` pixels per device unit).
void clipOutPixels(cairo_t* cr, const graphene_rect_t& area, double scale,
                   const std::vector<cairo_rectangle_int_t>& covered) {
    if (covered.empty())
        return;
    double x0 = area.origin.x, y0 = area.origin.y;
    double x1 = x0 + area.size.width, y1 = y0 + area.size.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    int left = int(std::floor(std::min(x0, x1) * scale));
    int top = int(std::floor(std::min(y0, y1) * scale));
    cairo_rectangle_int_t whole{left, top, int(std::ceil(std::max(x0, x1) * scale)) - left,
                                int(std::ceil(std::max(y0, y1) * scale)) - top};
    cairo_region_t* uncovered = cairo_region_create_rectangle(&whole);
    for (const auto& rect : covered)
        cairo_region_subtract_rectangle(uncovered, &rect);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (int i = 0; i < cairo_region_num_rectangles(uncovered); ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(uncovered, i, &rect);
        cairo_rectangle(cr, rect.x / scale, rect.y / scale, rect.width / scale,
                        rect.height / scale);
    }
    cairo_region_destroy(uncovered);
    // No path left (all covered) clips everything away.
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
}

// GSK takes a general matrix as one of unknown kind, which its Cairo renderer cannot draw: the
// affine transform goes in as the 2D steps it is made of (translation, rotation, skew, scale).
void applyAffine(GtkSnapshot* snapshot, const AffineTransform& t) {
    graphene_point_t offset = GRAPHENE_POINT_INIT(float(t.tx), float(t.ty));
    gtk_snapshot_translate(snapshot, &offset);
    if (t.b == 0 && t.c == 0) {
        if (t.a != 1 || t.d != 1)
            gtk_snapshot_scale(snapshot, float(t.a), float(t.d));
        return;
    }
    double sx = std::hypot(t.a, t.b);
    if (sx == 0)
        return;
    double angle = std::atan2(t.b, t.a);
    double along = t.c * std::cos(angle) + t.d * std::sin(angle);
    double sy = -t.c * std::sin(angle) + t.d * std::cos(angle);
    gtk_snapshot_rotate(snapshot, float(angle * 180 / M_PI));
    if (std::abs(along) > 1e-9 && sy != 0) {
        GskTransform* skew =
            gsk_transform_skew(nullptr, float(std::atan(along / sy) * 180 / M_PI), 0);
        gtk_snapshot_transform(snapshot, skew);
        gsk_transform_unref(skew);
    }
    gtk_snapshot_scale(snapshot, float(sx), float(sy));
}

} // namespace

void ScreenPresenter::ShownPicture::release() {
    if (surface)
        cairo_surface_destroy(surface);
    if (texture)
        g_object_unref(texture);
    surface = nullptr;
    texture = nullptr;
    picture.reset();
}

ScreenPresenter::~ScreenPresenter() {
    if (root_)
        forgetRoot(root_.get());
    dropLayers();
    for (auto& [view, shown] : pictures_)
        shown.release();
}

void ScreenPresenter::dropLayers() {
    for (auto* node : layers_)
        if (node)
            gsk_render_node_unref(node);
    layers_.clear();
}

void ScreenPresenter::setRoot(std::shared_ptr<View> root) {
    if (root_)
        forgetRoot(root_.get());
    root_ = std::move(root);
    if (root_)
        embeddedRoots().insert(root_.get());
    scale_ = 0;
}

void ScreenPresenter::setBlank(bool blank) {
    blank_ = blank;
    scale_ = 0;
}

bool ScreenPresenter::showsAsRoot(const View* view) {
    return embeddedRoots().count(view) > 0;
}

std::vector<LayeredPainter::Root>
ScreenPresenter::shownRoots(std::vector<std::shared_ptr<View>>& held) const {
    std::vector<LayeredPainter::Root> roots;
    if (blank_)
        return roots;
    if (root_) {
        held = {root_};
        if (!root_->isHidden())
            roots.push_back({root_.get(), {0, 0}});
        return roots;
    }
    // The screen: every shown window but those a widget shows in a host's layout.
    for (const auto& window : Application::shared().windows()) {
        if (window->isHidden() || embeddedRoots().count(window.get()))
            continue;
        held.push_back(window);
        roots.push_back({window.get(), window->frame().origin});
    }
    return roots;
}

bool ScreenPresenter::animating() const {
    std::vector<std::shared_ptr<View>> held;
    for (const auto& root : shownRoots(held))
        if (subtreeAnimates(*root.view))
            return true;
    return false;
}

bool ScreenPresenter::treeChanged() const {
    return scale_ == 0 || View::appearanceChangeCount() != paintedChanges_ || wasAnimating_;
}

bool ScreenPresenter::needsRedraw() const {
    if (treeChanged() || animating())
        return true;
    for (const auto& placement : placements_) {
        auto view = placement.view.lock();
        if (!view)
            continue;
        auto shown = pictures_.find(placement.identity);
        if (shown == pictures_.end() ||
            shown->second.sequence != placement.surface->pictureSequence())
            return true;
    }
    return false;
}

void ScreenPresenter::paintLayers(double width, double height, double scale) {
    dropLayers();
    std::vector<std::shared_ptr<View>> held;
    auto roots = shownRoots(held);
    graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    std::vector<PicturePlacement> found;
    std::size_t count = 1;
    for (std::size_t layer = 0; layer < count; ++layer) {
        GtkSnapshot* snapshot = gtk_snapshot_new();
        cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &area);
        auto met = LayeredPainter::paintLayer(roots, cr, scale, isVideo, layer);
        cairo_destroy(cr);
        layers_.push_back(gtk_snapshot_free_to_node(snapshot));
        if (layer == 0) {
            found = std::move(met);
            count = found.size() + 1;
        }
    }
    adoptPlacements(found);
}

void ScreenPresenter::adoptPlacements(const std::vector<PicturePlacement>& found) {
    placements_.clear();
    for (const auto& p : found)
        placements_.push_back({p.view, p.view.get(), dynamic_cast<VideoSurface*>(p.view.get()),
                               p.toPicture, p.bounds, p.visible, p.opacity});
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (std::any_of(placements_.begin(), placements_.end(),
                        [&](const VideoPlacement& p) { return p.identity == it->first; })) {
            ++it;
            continue;
        }
        it->second.release();
        it = pictures_.erase(it);
    }
    // Painting solved pending layout, which counts as changes of its own.
    paintedChanges_ = View::appearanceChangeCount();
}

ScreenPresenter::ShownPicture* ScreenPresenter::pictureToShow(const VideoPlacement& placement,
                                                              Rect& target) {
    auto view = placement.view.lock();
    if (!view || placement.visible.isEmpty() || placement.opacity <= 0)
        return nullptr;
    VideoSurface& surface = *placement.surface;
    auto& shown = pictures_[placement.identity];
    std::uint64_t sequence = surface.pictureSequence();
    if (!shown.picture || sequence != shown.sequence || sequence == 0) {
        if (shown.seen && sequence > shown.sequence)
            counts_.decodedFrames += sequence - shown.sequence;
        else if (!shown.seen && sequence > 0)
            counts_.decodedFrames += 1;
        if (auto picture = surface.currentPicture()) {
            if (cairo_surface_t* made = surfaceFor(*picture)) {
                shown.release();
                shown.surface = made;
                shown.picture = std::move(picture);
                ++counts_.presentedFrames;
            }
        }
        shown.sequence = sequence;
        shown.seen = shown.seen || sequence > 0;
    }
    if (!shown.picture)
        return nullptr;
    Size size{double(shown.picture->width), double(shown.picture->height)};
    target = placeContent(surface.pictureContentMode(), size, placement.bounds);
    return &shown;
}

void ScreenPresenter::appendPicture(GtkSnapshot* snapshot, const VideoPlacement& placement) {
    Rect target;
    ShownPicture* shown = pictureToShow(placement, target);
    if (!shown)
        return;
    if (!shown->texture)
        shown->texture = textureFor(*shown->picture);
    gtk_snapshot_save(snapshot);
    applyAffine(snapshot, placement.toPicture);
    graphene_rect_t clip =
        GRAPHENE_RECT_INIT(float(placement.visible.minX()), float(placement.visible.minY()),
                           float(placement.visible.width()), float(placement.visible.height()));
    gtk_snapshot_push_clip(snapshot, &clip);
    bool translucent = placement.opacity < 1;
    if (translucent)
        gtk_snapshot_push_opacity(snapshot, placement.opacity);
    graphene_rect_t where = GRAPHENE_RECT_INIT(float(target.minX()), float(target.minY()),
                                               float(target.width()), float(target.height()));
    gtk_snapshot_append_texture(snapshot, shown->texture, &where);
    if (translucent)
        gtk_snapshot_pop(snapshot);
    gtk_snapshot_pop(snapshot);
    gtk_snapshot_restore(snapshot);
}

ScreenPresenter::PaintedPicture
ScreenPresenter::pictureToPaint(cairo_t* cr, const VideoPlacement& placement, double scale) {
    PaintedPicture painted;
    painted.shown = pictureToShow(placement, painted.target);
    const AffineTransform& t = placement.toPicture;
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    // Frames are opaque: where an unfaded picture covers a whole pixel, that pixel is the
    // picture's whatever lay beneath. Only an upright picture covers a rectangle of pixels.
    if (!painted.shown || placement.opacity < 1 || t.b != 0 || t.c != 0 || t.a == 0 || t.d == 0 ||
        base.xy != 0 || base.yx != 0)
        return painted;
    const Rect& target = painted.target;
    const Rect& visible = placement.visible;
    double left = std::max(target.minX(), visible.minX());
    double right = std::min(target.maxX(), visible.maxX());
    double top = std::max(target.minY(), visible.minY());
    double bottom = std::min(target.maxY(), visible.maxY());
    if (right <= left || bottom <= top)
        return painted;
    Rect onScreen = t.boundingBox({left, top, right - left, bottom - top});
    double x0 = onScreen.minX(), y0 = onScreen.minY(), x1 = onScreen.maxX(), y1 = onScreen.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // Inward to whole pixels: an edge pixel the picture covers in part shows what is beneath.
    constexpr double rounding = 1e-6;
    int px0 = int(std::ceil(std::min(x0, x1) * scale - rounding));
    int py0 = int(std::ceil(std::min(y0, y1) * scale - rounding));
    int px1 = int(std::floor(std::max(x0, x1) * scale + rounding));
    int py1 = int(std::floor(std::max(y0, y1) * scale + rounding));
    if (px1 > px0 && py1 > py0)
        painted.opaquePixels = cairo_rectangle_int_t{px0, py0, px1 - px0, py1 - py0};
    return painted;
}

void ScreenPresenter::paintPicture(cairo_t* cr, const VideoPlacement& placement,
                                   const PaintedPicture& picture) {
    const ShownPicture* shown = picture.shown;
    if (!shown)
        return;
    const Rect& target = picture.target;
    double width = shown->picture->width, height = shown->picture->height;
    const AffineTransform& t = placement.toPicture;
    // A singular matrix would put the whole screen's context in an error state.
    if (target.width() <= 0 || target.height() <= 0 || t.a * t.d - t.b * t.c == 0)
        return;
    cairo_matrix_t toPicture{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_save(cr);
    cairo_transform(cr, &toPicture);
    const Rect& visible = placement.visible;
    cairo_rectangle(cr, visible.minX(), visible.minY(), visible.width(), visible.height());
    cairo_clip(cr);
    cairo_translate(cr, target.minX(), target.minY());
    cairo_scale(cr, target.width() / width, target.height() / height);
    setSourceWithoutSnapshot(cr, shown->surface);
    // Scaled pictures keep their edge colour up to their edge, as a scaled texture does.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, width, height);
    if (placement.opacity < 1) {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, placement.opacity);
    } else {
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void ScreenPresenter::snapshot(GtkSnapshot* snapshot, double width, double height, double scale,
                               bool software) {
    bool animatingNow = animating();
    ++counts_.redraws;
    graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    if (software) {
        paintScreen(snapshot, area, scale);
    } else {
        if (treeChanged() || animatingNow || width != width_ || height != height_ ||
            scale != scale_)
            paintLayers(width, height, scale);
        // The screen beneath the windows is black, as a display without windows is.
        GdkRGBA black{0, 0, 0, 1};
        gtk_snapshot_append_color(snapshot, &black, &area);
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            if (layers_[i])
                gtk_snapshot_append_node(snapshot, layers_[i]);
            if (i < placements_.size())
                appendPicture(snapshot, placements_[i]);
        }
    }
    wasAnimating_ = animatingNow;
    width_ = width;
    height_ = height;
    scale_ = scale;
}

void ScreenPresenter::paintScreen(GtkSnapshot* snapshot, const graphene_rect_t& area,
                                  double scale) {
    // The whole screen is one Cairo node, painted anew at each redraw: GTK's Cairo renderer
    // replays the first node of a fresh frame straight into the frame, where it would replay
    // every other node into an image of the node's size and composite that (twice the work,
    // for every kept layer at every video frame).
    dropLayers();
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &area);
    std::vector<std::shared_ptr<View>> held;
    auto roots = shownRoots(held);
    // The pictures are known before anything is painted, so that what lies beneath the pixels a
    // picture covers whole (the black screen, the player's own background) is left out: a
    // picture filling the screen would otherwise cost a fill of the screen or two at every
    // frame.
    adoptPlacements(placementsOf(roots, cr, scale, isVideo));
    std::vector<PaintedPicture> pictures;
    for (const auto& placement : placements_)
        pictures.push_back(pictureToPaint(cr, placement, scale));
    for (std::size_t layer = 0; layer <= placements_.size(); ++layer) {
        if (layer > 0)
            paintPicture(cr, placements_[layer - 1], pictures[layer - 1]);
        std::vector<cairo_rectangle_int_t> above;
        for (std::size_t i = layer; i < pictures.size(); ++i)
            if (pictures[i].opaquePixels)
                above.push_back(*pictures[i].opaquePixels);
        cairo_save(cr);
        clipOutPixels(cr, area, scale, above);
        if (layer == 0) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
        }
        LayeredPainter::paintLayer(roots, cr, scale, isVideo, layer);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
}

} // namespace zel::platform::ui::gtk
