#include "X11ShmPoolKeeper.hpp"

#include <cairo-xlib.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

namespace zel::platform::ui::gtk {

X11ShmPoolKeeper::~X11ShmPoolKeeper() {
    release();
}

void X11ShmPoolKeeper::release() {
    if (held_)
        cairo_surface_destroy(held_);
    held_ = nullptr;
    heldFor_ = 0;
}

void X11ShmPoolKeeper::keepFor(GtkWidget* widget, int pixelWidth, int pixelHeight) {
    long frameBytes = long(pixelWidth) * long(pixelHeight) * 4;
    if (frameBytes <= 0 || (held_ && frameBytes <= heldFor_))
        return;
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!surface || !GDK_IS_X11_DISPLAY(display) || !GDK_IS_X11_SURFACE(surface))
        return;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    Window xid = gdk_x11_surface_get_xid(surface);
    if (!xdisplay || !xid)
        return;
    // Cairo keeps its pools per X display, so any surface on GTK's display reaches GTK's pool.
    cairo_surface_t* window = cairo_xlib_surface_create(
        xdisplay, xid, DefaultVisual(xdisplay, DefaultScreen(xdisplay)), 1, 1);
    // A whole frame's image makes (or finds) a pool that takes whole frames; the small image
    // taken next comes from that pool and holds it once the large one is gone.
    cairo_surface_t* frame =
        cairo_surface_create_similar_image(window, CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_surface_t* piece =
        cairo_surface_create_similar_image(window, CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_surface_destroy(frame);
    cairo_surface_destroy(window);
    release();
    if (cairo_surface_status(piece) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(piece);
        return;
    }
    held_ = piece;
    heldFor_ = frameBytes;
}

} // namespace zel::platform::ui::gtk
