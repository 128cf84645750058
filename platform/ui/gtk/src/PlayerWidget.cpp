#include "zel/platform/ui/gtk/PlayerWidget.hpp"

#include "WindowHostWidget.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <gtk/gtk.h>

namespace zel::platform::ui::gtk {

struct PlayerWidget::State {
    PlayerWidget* owner = nullptr;
    std::shared_ptr<View> root;
    /// The widget in the host's layout; it shows `root`.
    GtkWidget* widget = nullptr;
    /// The window the widget sits in, watched for the focus while the widget is mapped.
    GtkWindow* toplevel = nullptr;
    /// While in full screen: a window of its own showing the screen.
    GtkWindow* fullscreenWindow = nullptr;
    GtkWidget* fullscreenWidget = nullptr;
    /// Whether the window manager has put the full-screen window in full screen yet.
    bool fullscreenShown = false;
    /// What full-screen windows that closed have presented.
    PresentationCounts closedCounts;

    void openFullscreen();
    void closeFullscreen();
    /// Gives the tree the widget's size (`width` × `height`; its current one when not given)
    /// and the size classes that go with it.
    void showAtWidgetSize(double width = 0, double height = 0);
    void watchToplevel();
    void applyActivity();
};

namespace {

void widgetMapped(GtkWidget* widget, gpointer data) {
    auto* state = static_cast<PlayerWidget::State*>(data);
    Screen::setScale(gtk_widget_get_scale_factor(widget));
    state->watchToplevel();
    state->applyActivity();
}

void widgetUnmapped(GtkWidget*, gpointer data) {
    static_cast<PlayerWidget::State*>(data)->applyActivity();
}

void activityChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<PlayerWidget::State*>(data)->applyActivity();
}

void fullscreenStateChanged(GObject*, GParamSpec*, gpointer data) {
    auto* state = static_cast<PlayerWidget::State*>(data);
    if (!state->fullscreenWindow)
        return;
    if (gtk_window_is_fullscreen(state->fullscreenWindow))
        state->fullscreenShown = true;
    else if (state->fullscreenShown)
        // The window manager (or the person through it) left full screen.
        state->owner->setFullscreen(false);
}

gboolean fullscreenCloseRequested(GtkWindow*, gpointer data) {
    static_cast<PlayerWidget::State*>(data)->owner->setFullscreen(false);
    return TRUE;
}

gboolean keyPressed(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) {
    if (key != GDK_KEY_Escape)
        return FALSE;
    static_cast<PlayerWidget::State*>(data)->owner->setFullscreen(false);
    return TRUE;
}

} // namespace

void PlayerWidget::State::watchToplevel() {
    GtkRoot* now = gtk_widget_get_root(widget);
    GtkWindow* window = now && GTK_IS_WINDOW(now) ? GTK_WINDOW(now) : nullptr;
    if (window == toplevel)
        return;
    if (toplevel) {
        g_signal_handlers_disconnect_by_data(toplevel, this);
        g_object_unref(toplevel);
    }
    toplevel = window ? GTK_WINDOW(g_object_ref(window)) : nullptr;
    if (toplevel)
        g_signal_connect(toplevel, "notify::is-active", G_CALLBACK(activityChanged), this);
}

void PlayerWidget::State::applyActivity() {
    bool shown = gtk_widget_get_mapped(widget) || fullscreenWindow;
    bool focused = (toplevel && gtk_window_is_active(toplevel)) ||
                   (fullscreenWindow && gtk_window_is_active(fullscreenWindow));
    ApplicationState wanted = !shown    ? ApplicationState::background
                              : focused ? ApplicationState::active
                                        : ApplicationState::inactive;
    if (Application::shared().state() != wanted)
        Application::shared().setState(wanted);
}

void PlayerWidget::State::showAtWidgetSize(double width, double height) {
    if (width <= 0 || height <= 0) {
        width = gtk_widget_get_width(widget);
        height = gtk_widget_get_height(widget);
    }
    if (width <= 0 || height <= 0 || fullscreenWindow)
        return;
    Screen::setTraitCollectionOverride(WindowHost::traitsForWindowSize(width, height));
    root->setFrame({{0, 0}, {width, height}});
}

void PlayerWidget::State::openFullscreen() {
    fullscreenWindow = GTK_WINDOW(g_object_ref(gtk_window_new()));
    fullscreenWidget = newWindowHostWidget();
    fullscreenShown = false;
    // The tree moves to the full-screen window, which is the screen: the tree, and the windows
    // that filled the screen, take its size. The widget in the host's layout shows nothing
    // meanwhile.
    if (auto* screen = windowHostWidgetState(fullscreenWidget)) {
        screen->setRoot(root);
        screen->resized = [weak = std::weak_ptr<View>(root)](double width, double height) {
            applyScreenSize(width, height, nullptr);
            if (auto root = weak.lock(); root && width > 0 && height > 0)
                root->setFrame({{0, 0}, {width, height}});
        };
    }
    if (auto* drawing = windowHostWidgetState(widget)) {
        drawing->presenter.setBlank(true);
        drawing->blank = true;
        if (drawing->touch) {
            drawing->touches.cancel(drawing->touch);
            drawing->touch.reset();
        }
        gtk_widget_queue_draw(widget);
    }
    gtk_window_set_child(fullscreenWindow, fullscreenWidget);
    leaveBackgroundToContent(fullscreenWindow);
    if (toplevel)
        gtk_window_set_title(fullscreenWindow, gtk_window_get_title(toplevel));
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), this);
    gtk_widget_add_controller(GTK_WIDGET(fullscreenWindow), keys);
    g_signal_connect(fullscreenWindow, "notify::fullscreened", G_CALLBACK(fullscreenStateChanged),
                     this);
    g_signal_connect(fullscreenWindow, "notify::is-active", G_CALLBACK(activityChanged), this);
    g_signal_connect(fullscreenWindow, "close-request", G_CALLBACK(fullscreenCloseRequested), this);
    gtk_window_fullscreen(fullscreenWindow);
    gtk_window_present(fullscreenWindow);
}

void PlayerWidget::State::closeFullscreen() {
    if (!fullscreenWindow)
        return;
    if (auto* screen = windowHostWidgetState(fullscreenWidget))
        closedCounts += screen->presenter.counts();
    g_signal_handlers_disconnect_by_data(fullscreenWindow, this);
    auto* window = fullscreenWindow;
    fullscreenWindow = nullptr;
    fullscreenWidget = nullptr;
    gtk_window_destroy(window);
    g_object_unref(window);
    // The tree is back in the widget, at the widget's size and with its size classes.
    if (auto* drawing = windowHostWidgetState(widget)) {
        drawing->presenter.setBlank(false);
        drawing->blank = false;
        gtk_widget_queue_draw(widget);
    }
    showAtWidgetSize();
    applyActivity();
}

std::unique_ptr<PlayerWidget> PlayerWidget::create(std::shared_ptr<View> root) {
    if (!WindowHost::initialize() || !root)
        return nullptr;
    auto state = std::make_unique<State>();
    state->root = root;
    state->widget = GTK_WIDGET(g_object_ref_sink(newWindowHostWidget()));
    auto* drawing = windowHostWidgetState(state->widget);
    drawing->setRoot(root);
    auto* raw = state.get();
    // The tree and its size classes take the widget's size, whatever the host's layout gives
    // (but while the tree is in full screen).
    drawing->resized = [raw](double width, double height) { raw->showAtWidgetSize(width, height); };
    // A desktop is a tablet that never turns: the full-screen control goes straight to full
    // screen.
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
    g_signal_connect(state->widget, "map", G_CALLBACK(widgetMapped), raw);
    g_signal_connect(state->widget, "unmap", G_CALLBACK(widgetUnmapped), raw);
    auto widget = std::unique_ptr<PlayerWidget>(new PlayerWidget(std::move(state)));
    raw->owner = widget.get();
    return widget;
}

PlayerWidget::PlayerWidget(std::unique_ptr<State> state) : state_(std::move(state)) {}

PlayerWidget::~PlayerWidget() {
    state_->closeFullscreen();
    g_signal_handlers_disconnect_by_data(state_->widget, state_.get());
    if (state_->toplevel) {
        g_signal_handlers_disconnect_by_data(state_->toplevel, state_.get());
        g_object_unref(state_->toplevel);
    }
    // The host's layout may still hold the widget: it shows nothing and lets the tree go.
    if (auto* drawing = windowHostWidgetState(state_->widget)) {
        drawing->presenter.setBlank(true);
        drawing->setRoot(nullptr);
        drawing->blank = true;
        drawing->resized = nullptr;
    }
    if (GtkWidget* parent = gtk_widget_get_parent(state_->widget)) {
        if (GTK_IS_BOX(parent))
            gtk_box_remove(GTK_BOX(parent), state_->widget);
        else if (GTK_IS_GRID(parent))
            gtk_grid_remove(GTK_GRID(parent), state_->widget);
        else if (GTK_IS_PANED(parent) &&
                 gtk_paned_get_start_child(GTK_PANED(parent)) == state_->widget)
            gtk_paned_set_start_child(GTK_PANED(parent), nullptr);
        else if (GTK_IS_PANED(parent))
            gtk_paned_set_end_child(GTK_PANED(parent), nullptr);
        else if (GTK_IS_WINDOW(parent))
            gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    }
    g_object_unref(state_->widget);
}

GtkWidget* PlayerWidget::gtkWidget() const {
    return state_->widget;
}

const std::shared_ptr<View>& PlayerWidget::root() const {
    return state_->root;
}

void PlayerWidget::setFullscreen(bool fullscreen) {
    if (fullscreen == isFullscreen())
        return;
    if (fullscreen)
        state_->openFullscreen();
    else
        state_->closeFullscreen();
    if (onFullscreenChanged)
        onFullscreenChanged(fullscreen);
}

bool PlayerWidget::isFullscreen() const {
    return state_->fullscreenWindow != nullptr;
}

PresentationCounts PlayerWidget::counts() const {
    PresentationCounts counts = state_->closedCounts;
    if (auto* drawing = windowHostWidgetState(state_->widget))
        counts += drawing->presenter.counts();
    if (state_->fullscreenWindow)
        if (auto* screen = windowHostWidgetState(state_->fullscreenWidget))
            counts += screen->presenter.counts();
    return counts;
}

} // namespace zel::platform::ui::gtk
