/*
 * Puts one ui window into a GTK toplevel and keeps the shared Screen and Application in step with
 * it. GTK signals carry a raw State pointer to free functions, which update State's flags and
 * derive the application state, while size changes arrive through the child widget's resized hook.
 * State sits on the heap, owned by the host, so that pointer survives the move into the host.
 * Construction goes through create(), which wires everything before show() presents the window;
 * close() ends the window's life but leaves the host usable for queries.
 */
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include "WindowHostWidget.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace zel::platform::ui::gtk {

struct WindowHost::State {
    WindowHost* owner = nullptr;
    // Holds a reference of our own, released in the host's destructor, so the pointer stays valid
    // after close().
    GtkWindow* window = nullptr;
    // Borrowed from the window's child slot, so it is used only while `open` is true.
    GtkWidget* widget = nullptr;
    // Referenced while watched, so its handler can still be disconnected after the window has
    // moved to another surface.
    GdkSurface* surface = nullptr;
    std::shared_ptr<Window> main;
    bool open = false;
    // Last value reported to the owner, kept only to drop repeated notifications; isFullscreen()
    // asks GTK instead.
    bool fullscreen = false;
    bool mapped = false;
    // Presentation counts saved at closing, because the presenter that holds them dies with the
    // widget.
    PresentationCounts finalCounts;

    void applySize(double width, double height);
    void applyActivity();
    void watchSurface();
};

namespace {

void fullscreenChanged(GObject*, GParamSpec*, gpointer data) {
    auto* state = static_cast<WindowHost::State*>(data);
    bool now = gtk_window_is_fullscreen(state->window);
    if (now == state->fullscreen)
        return;
    state->fullscreen = now;
    if (state->owner->onFullscreenChanged)
        state->owner->onFullscreenChanged(now);
}

void activityChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<WindowHost::State*>(data)->applyActivity();
}

void mapped(GtkWidget* widget, gpointer data) {
    auto* state = static_cast<WindowHost::State*>(data);
    state->mapped = true;
    // Comes before applyActivity(), which reads the minimised flag from the watched surface.
    state->watchSurface();
    Screen::setScale(gtk_widget_get_scale_factor(widget));
    state->applyActivity();
}

void unmapped(GtkWidget*, gpointer data) {
    auto* state = static_cast<WindowHost::State*>(data);
    state->mapped = false;
    state->applyActivity();
}

void scaleChanged(GObject*, GParamSpec*, gpointer data) {
    auto* state = static_cast<WindowHost::State*>(data);
    Screen::setScale(gtk_widget_get_scale_factor(state->widget));
    // The presenter paints everything again at a new scale.
    gtk_widget_queue_draw(state->widget);
}

gboolean closeRequested(GtkWindow*, gpointer data) {
    auto* state = static_cast<WindowHost::State*>(data);
    // The callback must leave the host alive, since `state` is used again right after it.
    if (state->owner->onCloseRequest)
        state->owner->onCloseRequest();
    // Closed here rather than by GTK's default: our reference keeps GTK from disposing the
    // window (and emitting "destroy") until the host goes, and the host must know at once.
    state->owner->close();
    // TRUE stops GTK's own close handling, as the window is already destroyed here.
    return TRUE;
}

void destroyed(GtkWidget*, gpointer data) {
    auto* state = static_cast<WindowHost::State*>(data);
    // After close() `open` is false, so the counts it saved are kept and the widget is left alone.
    if (auto* widgetState = state->open ? windowHostWidgetState(state->widget) : nullptr)
        state->finalCounts = widgetState->presenter.counts();
    state->open = false;
    state->mapped = false;
    if (state->surface) {
        g_signal_handlers_disconnect_by_data(state->surface, state);
        g_object_unref(state->surface);
        state->surface = nullptr;
    }
}

} // namespace

void WindowHost::State::watchSurface() {
    GdkSurface* now = gtk_native_get_surface(GTK_NATIVE(window));
    // Mapping again with the same surface must not connect a second handler.
    if (now == surface)
        return;
    if (surface) {
        g_signal_handlers_disconnect_by_data(surface, this);
        g_object_unref(surface);
    }
    surface = now ? GDK_SURFACE(g_object_ref(now)) : nullptr;
    if (surface)
        g_signal_connect(surface, "notify::state", G_CALLBACK(activityChanged), this);
}

// Derives the state afresh from all inputs, so signals may come in any order. A mapped, focused
// window gives active, the same window without focus inactive, and a minimised or unmapped one
// background.
void WindowHost::State::applyActivity() {
    bool minimised = false;
    if (surface && GDK_IS_TOPLEVEL(surface))
        minimised = gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED;
    ApplicationState wanted = ApplicationState::background;
    if (open && mapped && !minimised)
        wanted =
            gtk_window_is_active(window) ? ApplicationState::active : ApplicationState::inactive;
    if (Application::shared().state() != wanted)
        Application::shared().setState(wanted);
}

void WindowHost::State::applySize(double width, double height) {
    applyScreenSize(width, height, main);
}

TraitCollection WindowHost::traitsForWindowSize(double width, double height) {
    using enum UserInterfaceSizeClass;
    // Both limits are inclusive and independent: 800 × 450 gives regular width and compact height,
    // while 600 × 500 is regular in both.
    return {width >= 600 ? regular : compact, height >= 500 ? regular : compact};
}

std::shared_ptr<GLibRunLoop> WindowHost::createMainLoop() {
    return GLibRunLoop::create(g_main_context_default());
}

bool WindowHost::initialize() {
    // Runs once per process and keeps its answer, so a display variable set after a failed first
    // call changes nothing. An empty variable counts as unset.
    static const bool ready = [] {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland))
            return false;
        return gtk_init_check() != FALSE;
    }();
    return ready;
}

std::unique_ptr<WindowHost> WindowHost::create(std::shared_ptr<Window> window, Options options) {
    if (!initialize() || !window)
        return nullptr;
    auto state = std::make_unique<State>();
    state->main = std::move(window);
    state->window = GTK_WINDOW(g_object_ref(gtk_window_new()));
    state->widget = newWindowHostWidget();
    state->open = true;
    gtk_window_set_title(state->window, options.title.c_str());
    gtk_window_set_default_size(state->window, options.width, options.height);
    gtk_window_set_child(state->window, state->widget);
    leaveBackgroundToContent(state->window);
    // A desktop is a tablet that never turns: no automatic rotation to full screen, and the
    // full-screen control goes straight to the window's full screen.
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
    // Gives the screen and the main window their size now, before the first allocation calls the
    // hook below.
    state->applySize(options.width, options.height);

    auto* raw = state.get();
    if (auto* widgetState = windowHostWidgetState(state->widget))
        widgetState->resized = [raw](double width, double height) {
            raw->applySize(width, height);
        };
    g_signal_connect(state->window, "notify::fullscreened", G_CALLBACK(fullscreenChanged), raw);
    g_signal_connect(state->window, "notify::is-active", G_CALLBACK(activityChanged), raw);
    g_signal_connect(state->window, "close-request", G_CALLBACK(closeRequested), raw);
    g_signal_connect(state->window, "destroy", G_CALLBACK(destroyed), raw);
    g_signal_connect(state->widget, "map", G_CALLBACK(mapped), raw);
    g_signal_connect(state->widget, "unmap", G_CALLBACK(unmapped), raw);
    g_signal_connect(state->widget, "notify::scale-factor", G_CALLBACK(scaleChanged), raw);
    auto host = std::unique_ptr<WindowHost>(new WindowHost(std::move(state)));
    raw->owner = host.get();
    return host;
}

WindowHost::WindowHost(std::unique_ptr<State> state) : state_(std::move(state)) {}

WindowHost::~WindowHost() {
    close();
    // Must precede the freeing of State: someone else's reference could keep the window alive and
    // emitting signals.
    g_signal_handlers_disconnect_by_data(state_->window, state_.get());
    g_object_unref(state_->window);
}

void WindowHost::show() {
    if (state_->open)
        gtk_window_present(state_->window);
}

void WindowHost::close() {
    if (!state_->open)
        return;
    // Read while `open` is still true and the widget still exists; later, counts() would only
    // return the old finalCounts.
    state_->finalCounts = counts();
    // Keeps the unmap caused by the destruction from reaching State.
    g_signal_handlers_disconnect_by_data(state_->widget, state_.get());
    gtk_window_destroy(state_->window);
    state_->open = false;
}

bool WindowHost::isOpen() const {
    return state_->open;
}

// Only asks for the change; onFullscreenChanged follows when GTK reports that the window's state
// really differs.
void WindowHost::setFullscreen(bool fullscreen) {
    if (!state_->open)
        return;
    if (fullscreen)
        gtk_window_fullscreen(state_->window);
    else
        gtk_window_unfullscreen(state_->window);
}

bool WindowHost::isFullscreen() const {
    return state_->open && gtk_window_is_fullscreen(state_->window);
}

PresentationCounts WindowHost::counts() const {
    if (!state_->open)
        return state_->finalCounts;
    auto* widgetState = windowHostWidgetState(state_->widget);
    return widgetState ? widgetState->presenter.counts() : PresentationCounts{};
}

GtkWindow* WindowHost::gtkWindow() const {
    return state_->window;
}

} // namespace zel::platform::ui::gtk
