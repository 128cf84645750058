#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

namespace zel::platform::ui::gtk {

/// Keeps Cairo's X shared-memory pool for a widget's window alive between frames.
///
/// On X11, GTK's Cairo renderer paints each frame into an image and then onto the window, and
/// Cairo sends that image through a shared-memory segment taken from a per-display pool. A pool
/// whose memory is all free is destroyed at once, so a window that redraws whole frames (a
/// playing video) made, attached (with a round trip to the server), faulted in and destroyed a
/// segment of eight frames' size at every frame. Holding one small piece of a pool big enough
/// for a whole frame keeps that pool, so each frame reuses memory already mapped.
class X11ShmPoolKeeper {
public:
    X11ShmPoolKeeper() = default;
    ~X11ShmPoolKeeper();
    X11ShmPoolKeeper(const X11ShmPoolKeeper&) = delete;
    X11ShmPoolKeeper& operator=(const X11ShmPoolKeeper&) = delete;

    /// Makes sure a pool that takes frames of `pixelWidth` × `pixelHeight` is held; nothing on
    /// another display system, before the widget has an X window, or when one is held already.
    void keepFor(GtkWidget* widget, int pixelWidth, int pixelHeight);

private:
    void release();

    cairo_surface_t* held_ = nullptr;
    long heldFor_ = 0;
};

} // namespace zel::platform::ui::gtk
