#pragma once

#include "zel/platform/ui/Bitmap.hpp"
#include "zel/platform/ui/View.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _cairo;

namespace zel::platform::ui {

/// Draws a view tree to pixels in software. The view is drawn as a root: its bounds fill the
/// picture, whatever its own position and transform. Pending layout is solved first, and
/// animated properties are drawn as presented at the loop's current time. Views that draw
/// their own content do so in `View::draw`, through `GraphicsContext::current()`. A hidden
/// root draws nothing: a window shows once it is made visible.
class Renderer {
public:
    /// `scale` pixels per point; the picture is the bounds' size times it, rounded up.
    static Bitmap render(View& view, double scale);
};

/// Where a view whose own content was left out lies on the picture.
struct PicturePlacement {
    std::shared_ptr<View> view;
    /// From the view's bounds coordinates to the picture's points.
    AffineTransform toPicture;
    /// The view's bounds as presented.
    Rect bounds;
    /// The part of the bounds that clipping ancestors leave visible, in bounds coordinates.
    Rect visible;
    /// Its own alpha times its ancestors', as presented.
    double opacity = 1;
};

/// Paints trees in layers for a compositor (an on-screen window host): the views `leaveOut`
/// names keep their background and subviews, but their own content (`draw`) is left out, and
/// the compositor puts its own picture there, between the layer below and the layer above.
/// Layer k holds what is painted after the k-th left-out view (in painting order) and before
/// the next one. An ancestor's alpha applies to each layer on its own.
class LayeredPainter {
public:
    struct Root {
        View* view = nullptr;
        /// Where the root's top-left corner lies on the picture (a window's frame origin).
        Point origin;
    };
    /// Paints one layer of `roots` (bottom first) into `cairo`, whose user space is in points;
    /// `scale` is the pixels per point the context's surface has. Returns every left-out view
    /// met, in painting order.
    static std::vector<PicturePlacement>
    paintLayer(const std::vector<Root>& roots, _cairo* cairo, double scale,
               const std::function<bool(const View&)>& leaveOut, std::size_t layer);
};

/// Renders `view` (a window or any view) and writes it as a PNG; false when the file cannot be
/// written or the view is empty.
bool renderToPng(View& view, const std::string& path, double scale);

} // namespace zel::platform::ui
