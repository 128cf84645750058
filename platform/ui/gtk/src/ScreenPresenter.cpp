#include "ScreenPresenter.hpp"

#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ContentPlacement.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/Window.hpp"

#include <cmath>
#include <set>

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

std::vector<LayeredPainter::Root> shownRoots(std::vector<std::shared_ptr<Window>>& windows) {
    windows = Application::shared().windows();
    std::vector<LayeredPainter::Root> roots;
    for (const auto& window : windows)
        if (!window->isHidden())
            roots.push_back({window.get(), window->frame().origin});
    return roots;
}

// The texture takes the frame's bytes as they are and keeps them alive with the frame.
GdkTexture* textureFor(const VideoPicture& picture) {
    if (!picture.data || picture.width <= 0 || picture.height <= 0 || picture.stride <= 0)
        return nullptr;
    auto* owner = new std::shared_ptr<const void>(picture.owner);
    GBytes* bytes = g_bytes_new_with_free_func(
        picture.data, std::size_t(picture.stride) * std::size_t(picture.height),
        [](gpointer held) { delete static_cast<std::shared_ptr<const void>*>(held); }, owner);
    // Video frames are opaque, so their straight RGBA is also premultiplied: the format GDK
    // uploads without converting.
    GdkTexture* texture =
        gdk_memory_texture_new(picture.width, picture.height, GDK_MEMORY_R8G8B8A8_PREMULTIPLIED,
                               bytes, std::size_t(picture.stride));
    g_bytes_unref(bytes);
    return texture;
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

ScreenPresenter::~ScreenPresenter() {
    dropLayers();
    for (auto& [view, shown] : pictures_)
        if (shown.texture)
            g_object_unref(shown.texture);
}

void ScreenPresenter::dropLayers() {
    for (auto* node : layers_)
        if (node)
            gsk_render_node_unref(node);
    layers_.clear();
}

bool ScreenPresenter::animating() {
    for (const auto& window : Application::shared().windows())
        if (subtreeAnimates(*window))
            return true;
    return false;
}

bool ScreenPresenter::needsRedraw() const {
    if (!layersValid_ || View::appearanceChangeCount() != paintedChanges_ || wasAnimating_ ||
        animating())
        return true;
    for (const auto& placement : placements_) {
        auto view = placement.view.lock();
        auto* surface = view ? dynamic_cast<VideoSurface*>(view.get()) : nullptr;
        if (!surface)
            continue;
        auto shown = pictures_.find(placement.identity);
        if (shown == pictures_.end() || shown->second.sequence != surface->pictureSequence())
            return true;
    }
    return false;
}

void ScreenPresenter::paintLayers(double width, double height, double scale) {
    dropLayers();
    std::vector<std::shared_ptr<Window>> windows;
    auto roots = shownRoots(windows);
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
    placements_.clear();
    std::set<const View*> kept;
    for (const auto& p : found) {
        placements_.push_back({p.view, p.view.get(), p.toPicture, p.bounds, p.visible, p.opacity});
        kept.insert(p.view.get());
    }
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second.texture)
            g_object_unref(it->second.texture);
        it = pictures_.erase(it);
    }
    // Painting solved pending layout, which counts as changes of its own.
    paintedChanges_ = View::appearanceChangeCount();
    width_ = width;
    height_ = height;
    scale_ = scale;
    layersValid_ = true;
}

void ScreenPresenter::appendPicture(GtkSnapshot* snapshot, const VideoPlacement& placement) {
    auto view = placement.view.lock();
    auto* surface = view ? dynamic_cast<VideoSurface*>(view.get()) : nullptr;
    if (!surface || placement.visible.isEmpty() || placement.opacity <= 0)
        return;
    auto& shown = pictures_[placement.identity];
    std::uint64_t sequence = surface->pictureSequence();
    if (!shown.texture || sequence != shown.sequence || sequence == 0) {
        if (shown.seen && sequence > shown.sequence)
            counts_.decodedFrames += sequence - shown.sequence;
        else if (!shown.seen && sequence > 0)
            counts_.decodedFrames += 1;
        if (auto picture = surface->currentPicture()) {
            if (GdkTexture* texture = textureFor(*picture)) {
                if (shown.texture)
                    g_object_unref(shown.texture);
                shown.texture = texture;
                ++counts_.presentedFrames;
            }
        }
        shown.sequence = sequence;
        shown.seen = shown.seen || sequence > 0;
    }
    if (!shown.texture)
        return;
    Size size{double(gdk_texture_get_width(shown.texture)),
              double(gdk_texture_get_height(shown.texture))};
    Rect target = placeContent(surface->pictureContentMode(), size, placement.bounds);
    const AffineTransform& t = placement.toPicture;
    gtk_snapshot_save(snapshot);
    applyAffine(snapshot, t);
    graphene_rect_t clip =
        GRAPHENE_RECT_INIT(float(placement.visible.minX()), float(placement.visible.minY()),
                           float(placement.visible.width()), float(placement.visible.height()));
    gtk_snapshot_push_clip(snapshot, &clip);
    bool translucent = placement.opacity < 1;
    if (translucent)
        gtk_snapshot_push_opacity(snapshot, placement.opacity);
    graphene_rect_t where = GRAPHENE_RECT_INIT(float(target.minX()), float(target.minY()),
                                               float(target.width()), float(target.height()));
    gtk_snapshot_append_texture(snapshot, shown.texture, &where);
    if (translucent)
        gtk_snapshot_pop(snapshot);
    gtk_snapshot_pop(snapshot);
    gtk_snapshot_restore(snapshot);
}

void ScreenPresenter::snapshot(GtkSnapshot* snapshot, double width, double height, double scale) {
    bool animatingNow = animating();
    if (!layersValid_ || View::appearanceChangeCount() != paintedChanges_ || animatingNow ||
        wasAnimating_ || width != width_ || height != height_ || scale != scale_)
        paintLayers(width, height, scale);
    wasAnimating_ = animatingNow;
    ++counts_.redraws;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i])
            gtk_snapshot_append_node(snapshot, layers_[i]);
        if (i < placements_.size())
            appendPicture(snapshot, placements_[i]);
    }
}

} // namespace zel::platform::ui::gtk
