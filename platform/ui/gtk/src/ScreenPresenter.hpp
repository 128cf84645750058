#pragma once

#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <vector>

namespace zel::platform::ui::gtk {

/// Composes the shown ui windows into a GTK snapshot: the tree painted by our Cairo renderer
/// in layers cut at each video view, and each video view's picture between them as a texture
/// GTK scales. The painted layers are kept as render nodes and painted again only after the
/// tree changed (or while it animates); a new video frame only swaps its texture.
class ScreenPresenter {
public:
    ScreenPresenter() = default;
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    /// Whether the picture on screen is out of date: the tree changed, an animation runs (or
    /// just ended), or a shown video view has a newer picture.
    bool needsRedraw() const;
    /// Appends the screen, `width` × `height` points at `scale` pixels per point.
    void snapshot(GtkSnapshot* snapshot, double width, double height, double scale);
    const PresentationCounts& counts() const { return counts_; }
    /// Forgets what was painted (the next snapshot paints everything).
    void invalidate() { layersValid_ = false; }

private:
    /// A video view as last painted; held weakly, so a view the tree let go of goes at once.
    struct VideoPlacement {
        std::weak_ptr<View> view;
        const View* identity = nullptr;
        AffineTransform toPicture;
        Rect bounds;
        Rect visible;
        double opacity = 1;
    };
    struct ShownPicture {
        std::uint64_t sequence = 0;
        GdkTexture* texture = nullptr;
        bool seen = false;
    };
    void paintLayers(double width, double height, double scale);
    void appendPicture(GtkSnapshot* snapshot, const VideoPlacement& placement);
    void dropLayers();
    static bool animating();

    std::vector<GskRenderNode*> layers_;
    std::vector<VideoPlacement> placements_;
    std::map<const View*, ShownPicture> pictures_;
    bool layersValid_ = false;
    bool wasAnimating_ = false;
    std::uint64_t paintedChanges_ = 0;
    double width_ = 0, height_ = 0, scale_ = 0;
    PresentationCounts counts_;
};

} // namespace zel::platform::ui::gtk
