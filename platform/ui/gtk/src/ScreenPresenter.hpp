#pragma once

#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace zel::platform::ui::gtk {

/// Composes the shown ui windows into a GTK snapshot: the tree painted by our Cairo renderer
/// in layers cut at each video view, and each video view's picture between them as a texture
/// GTK scales. The painted layers are kept as render nodes and painted again only after the
/// tree changed (or while it animates); a new video frame only swaps its picture, given to GTK
/// as a texture. GTK's Cairo renderer would turn every texture into floats and back, and replay
/// every Cairo node but the first into an image of its own and composite that, at every frame:
/// for it the screen goes out as one Cairo node that paints the tree and the frames' own bytes.
class ScreenPresenter {
public:
    ScreenPresenter() = default;
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    /// Shows `root` alone, its top-left corner at the widget's (null: the screen, every shown
    /// window at its frame but the roots other presenters show).
    void setRoot(std::shared_ptr<View> root);
    const std::shared_ptr<View>& root() const { return root_; }
    /// Shows nothing (black) while set: a widget whose tree is in full screen, or whose owner
    /// has gone.
    void setBlank(bool blank);
    /// Whether some presenter shows `view` as its root (the screen leaves it out).
    static bool showsAsRoot(const View* view);

    /// Whether the picture on screen is out of date: the tree changed, an animation runs (or
    /// just ended), or a shown video view has a newer picture.
    bool needsRedraw() const;
    /// Appends the screen, `width` × `height` points at `scale` pixels per point, for GTK's Cairo
    /// renderer (`software`) or another.
    void snapshot(GtkSnapshot* snapshot, double width, double height, double scale, bool software);
    const PresentationCounts& counts() const { return counts_; }

private:
    /// A video view as last painted; held weakly, so a view the tree let go of goes at once.
    struct VideoPlacement {
        std::weak_ptr<View> view;
        const View* identity = nullptr;
        /// The view as a video surface; only read while `view` still locks.
        VideoSurface* surface = nullptr;
        AffineTransform toPicture;
        Rect bounds;
        Rect visible;
        double opacity = 1;
    };
    struct ShownPicture {
        std::uint64_t sequence = 0;
        /// The frame as a Cairo surface over its bytes, and as a texture once one was asked for.
        cairo_surface_t* surface = nullptr;
        GdkTexture* texture = nullptr;
        std::optional<VideoPicture> picture;
        bool seen = false;
        void release();
    };
    /// For a GPU renderer: the tree in layers kept as render nodes.
    void paintLayers(double width, double height, double scale);
    /// For the Cairo renderer: the whole screen as one Cairo node.
    void paintScreen(GtkSnapshot* snapshot, const graphene_rect_t& area, double scale);
    void adoptPlacements(const std::vector<PicturePlacement>& found);
    /// The placement's newest picture (fetched when its source has a newer one) and where it
    /// goes in the view's bounds (`target`); null when there is none to show.
    ShownPicture* pictureToShow(const VideoPlacement& placement, Rect& target);
    void appendPicture(GtkSnapshot* snapshot, const VideoPlacement& placement);
    /// A picture to paint with Cairo, and the device pixels it alone decides (none when it is
    /// faded, turned or missing).
    struct PaintedPicture {
        ShownPicture* shown = nullptr;
        Rect target;
        std::optional<cairo_rectangle_int_t> opaquePixels;
    };
    PaintedPicture pictureToPaint(cairo_t* cr, const VideoPlacement& placement, double scale);
    void paintPicture(cairo_t* cr, const VideoPlacement& placement, const PaintedPicture& picture);
    void dropLayers();
    /// Whether the tree changed (or animated) since it was last painted; animations running
    /// now are asked apart, being a walk of every tree.
    bool treeChanged() const;
    bool animating() const;
    /// What is painted, bottom first; `held` keeps the roots alive while they are painted.
    std::vector<LayeredPainter::Root> shownRoots(std::vector<std::shared_ptr<View>>& held) const;

    std::shared_ptr<View> root_;
    bool blank_ = false;
    std::vector<GskRenderNode*> layers_;
    std::vector<VideoPlacement> placements_;
    std::map<const View*, ShownPicture> pictures_;
    bool wasAnimating_ = false;
    std::uint64_t paintedChanges_ = 0;
    /// What was last painted at; a zero scale until the first paint.
    double width_ = 0, height_ = 0, scale_ = 0;
    PresentationCounts counts_;
};

} // namespace zel::platform::ui::gtk
