#include "WindowHostWidget.hpp"

#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <cmath>

// GObject's type macros are C: their casts and partly set structures are theirs, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct ZelWindowHostWidget {
    GtkWidget parent_instance;
    zel::platform::ui::gtk::WindowHostWidgetState* state;
};

struct ZelWindowHostWidgetClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(ZelWindowHostWidget, zel_window_host_widget, GTK_TYPE_WIDGET)

#pragma GCC diagnostic pop

namespace zel::platform::ui::gtk {

namespace {

ZelWindowHostWidget* host(gpointer widget) {
    return reinterpret_cast<ZelWindowHostWidget*>(widget);
}

// Null once the widget is disposed: a late signal then finds nothing to do.
WindowHostWidgetState* stateOf(gpointer widget) {
    return host(widget)->state;
}

gboolean tick(GtkWidget* widget, GdkFrameClock*, gpointer) {
    auto* state = stateOf(widget);
    if (state && state->presenter.needsRedraw())
        gtk_widget_queue_draw(widget);
    return G_SOURCE_CONTINUE;
}

void snapshotWidget(GtkWidget* widget, GtkSnapshot* snapshot) {
    auto* state = stateOf(widget);
    double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    if (!state || width <= 0 || height <= 0)
        return;
    int scale = gtk_widget_get_scale_factor(widget);
    GskRenderer* renderer = nullptr;
    if (GtkNative* native = gtk_widget_get_native(widget))
        renderer = gtk_native_get_renderer(native);
    bool software = renderer && GSK_IS_CAIRO_RENDERER(renderer);
    if (software)
        state->shmPool.keepFor(widget, int(std::ceil(width * scale)),
                               int(std::ceil(height * scale)));
    state->presenter.snapshot(snapshot, width, height, double(scale), software);
}

void sizeAllocate(GtkWidget* widget, int width, int height, int) {
    auto* state = stateOf(widget);
    if (state && state->resized)
        state->resized(width, height);
}

void dragBegin(GtkGestureDrag*, double x, double y, gpointer widget) {
    auto* state = stateOf(widget);
    if (!state || state->blank)
        return;
    if (state->touch)
        state->touches.cancel(state->touch);
    state->dragStart = state->lastPoint = {x, y};
    state->touch = state->touches.touchDown({x, y});
}

void dragUpdate(GtkGestureDrag*, double dx, double dy, gpointer widget) {
    auto* state = stateOf(widget);
    if (!state || !state->touch)
        return;
    state->lastPoint = {state->dragStart.x + dx, state->dragStart.y + dy};
    state->touches.moveTo(state->touch, state->lastPoint);
}

void dragEnd(GtkGestureDrag*, double dx, double dy, gpointer widget) {
    auto* state = stateOf(widget);
    if (!state || !state->touch)
        return;
    auto touch = std::move(state->touch);
    Point end{state->dragStart.x + dx, state->dragStart.y + dy};
    if (end.x != state->lastPoint.x || end.y != state->lastPoint.y)
        state->touches.moveTo(touch, end);
    state->touches.release(touch);
}

void cancelled(GtkGesture*, GdkEventSequence*, gpointer widget) {
    auto* state = stateOf(widget);
    if (!state || !state->touch)
        return;
    auto touch = std::move(state->touch);
    state->touches.cancel(touch);
}

void dispose(GObject* object) {
    auto* self = host(object);
    delete self->state;
    self->state = nullptr;
    G_OBJECT_CLASS(zel_window_host_widget_parent_class)->dispose(object);
}

} // namespace

} // namespace zel::platform::ui::gtk

static void zel_window_host_widget_class_init(ZelWindowHostWidgetClass* klass) {
    using namespace zel::platform::ui::gtk;
    GTK_WIDGET_CLASS(klass)->snapshot = snapshotWidget;
    GTK_WIDGET_CLASS(klass)->size_allocate = sizeAllocate;
    G_OBJECT_CLASS(klass)->dispose = dispose;
}

static void zel_window_host_widget_init(ZelWindowHostWidget* self) {
    using namespace zel::platform::ui::gtk;
    self->state = new WindowHostWidgetState();
    auto* widget = GTK_WIDGET(self);
    gtk_widget_set_focusable(widget, TRUE);
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    // Presses, drags and releases of the primary button or a finger are one touch each.
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(dragBegin), self);
    g_signal_connect(drag, "drag-update", G_CALLBACK(dragUpdate), self);
    g_signal_connect(drag, "drag-end", G_CALLBACK(dragEnd), self);
    g_signal_connect(drag, "cancel", G_CALLBACK(cancelled), self);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drag));
    gtk_widget_add_tick_callback(widget, tick, nullptr, nullptr);
}

namespace zel::platform::ui::gtk {

GtkWidget* newWindowHostWidget() {
    return GTK_WIDGET(g_object_new(zel_window_host_widget_get_type(), nullptr));
}

WindowHostWidgetState* windowHostWidgetState(GtkWidget* widget) {
    if (!widget || !G_TYPE_CHECK_INSTANCE_TYPE(widget, zel_window_host_widget_get_type()))
        return nullptr;
    return host(widget)->state;
}

// The widget paints every pixel of the window (black where no view is). A window background
// under it would only cost time: with GTK's Cairo renderer the widget's content is then
// composited over it rather than painted straight into the fresh frame.
void leaveBackgroundToContent(GtkWindow* window) {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, "window.zel-window-host { background: none; }", -1);
        return made;
    }();
    GtkWidget* widget = GTK_WIDGET(window);
    gtk_widget_add_css_class(widget, "zel-window-host");
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(widget),
                                               GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void applyScreenSize(double width, double height, const std::shared_ptr<Window>& main) {
    if (width <= 0 || height <= 0)
        return;
    Rect before = Screen::bounds();
    // Never turned: the screen's "portrait" size is simply the window's.
    Screen::setPortraitSize({width, height});
    Screen::setTraitCollectionOverride(WindowHost::traitsForWindowSize(width, height));
    Rect after = Screen::bounds();
    if (before == after && (!main || main->frame() == after))
        return;
    // Windows that filled the screen keep filling it, the main one always; a window a widget
    // shows in a host's layout has the widget's size.
    for (const auto& shown : Application::shared().windows())
        if (shown == main ||
            (shown->frame() == before && !ScreenPresenter::showsAsRoot(shown.get())))
            shown->setFrame(after);
}

} // namespace zel::platform::ui::gtk
