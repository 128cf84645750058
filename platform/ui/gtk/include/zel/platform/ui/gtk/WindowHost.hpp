#pragma once

#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/ui/TraitCollection.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/PresentationCounts.hpp"

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace zel::platform::ui::gtk {

/// A GTK 4 window that shows the view tree on screen and lets a person use it with a mouse or
/// a touch screen. The window stands for the whole screen: every shown ui window is drawn in it
/// at its frame, `window` (the host's main window) fills it and follows its size, and the
/// modes' full screen is the GTK window's. Runs on the GLib main context that GTK uses (the
/// default one), which must be the main loop's.
///
/// A desktop window is taken as a tablet that never turns (idiom `pad`, device and interface
/// in portrait); the screen's size is the window's, and its size classes follow the window's
/// size (see `traitsForWindowSize`). The application is active while the window has the focus,
/// inactive while it is shown without it, and in the background while it is minimised or hidden.
class WindowHost {
public:
    struct Options {
        std::string title = "ZelPlayer";
        /// The window's first size, in points.
        int width = 960;
        int height = 540;
    };

    /// Opens GTK's connection to the display once per process; false when there is no display
    /// (no `DISPLAY` or `WAYLAND_DISPLAY`, or GTK cannot reach it).
    static bool initialize();

    /// The main loop on the GLib context GTK dispatches its events on (the default one).
    static std::shared_ptr<GLibRunLoop> createMainLoop();

    /// A window for `window`, not shown yet; null when GTK is not initialised.
    static std::unique_ptr<WindowHost> create(std::shared_ptr<Window> window, Options options);
    static std::unique_ptr<WindowHost> create(std::shared_ptr<Window> window) {
        return create(std::move(window), Options{});
    }
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void show();
    /// Destroys the GTK window (no `onCloseRequest`); the ui windows stay as they are.
    void close();
    bool isOpen() const;

    /// Asks the window manager for full screen, or to leave it.
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const;

    /// Runs on the main loop whenever the window enters or leaves full screen, whoever asked
    /// (the component, the window manager, a key the person pressed).
    std::function<void(bool fullscreen)> onFullscreenChanged;
    /// Runs when the person closes the window, before it is destroyed.
    std::function<void()> onCloseRequest;

    /// What has been presented so far (kept after the window closed).
    PresentationCounts counts() const;
    /// The GTK window, for a host that wants more of it (a title, an icon).
    GtkWindow* gtkWindow() const;

    /// Size classes of a desktop window of `width` × `height` points: regular across from 600
    /// points, regular down from 500.
    static TraitCollection traitsForWindowSize(double width, double height);

    struct State;

private:
    explicit WindowHost(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace zel::platform::ui::gtk
