#pragma once

#include "zel/platform/ui/gtk/PresentationCounts.hpp"

#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace zel::platform::ui {
class View;
}

namespace zel::platform::ui::gtk {

/// A GTK 4 widget that shows a ui window or view tree (a player's) inside a host's own layout:
/// the host packs `gtkWidget()` into a box, a grid or a paned beside its own widgets. The tree's
/// root takes the widget's size and follows it, the size classes follow that size, and the
/// primary button (or a finger) inside the widget touches the tree. Several widgets may show
/// several trees in one window.
///
/// Full screen is a window of its own: `setFullscreen(true)` opens a full-screen GTK window and
/// moves the tree there, at the screen's size (the widget shows black meanwhile);
/// `setFullscreen(false)`, Escape or the window manager closes it and the tree is back in the
/// widget at the widget's size. The host's window stays as it was. Runs on the GLib main
/// context GTK uses (make the main loop with `WindowHost::createMainLoop()`).
class PlayerWidget {
public:
    /// A widget for `root` (a ui window, or a view without a superview); null when GTK is not
    /// initialised (`WindowHost::initialize`) or there is no root.
    static std::unique_ptr<PlayerWidget> create(std::shared_ptr<View> root);
    ~PlayerWidget();
    PlayerWidget(const PlayerWidget&) = delete;
    PlayerWidget& operator=(const PlayerWidget&) = delete;

    /// The GTK widget to pack. This object holds a reference: the widget stays valid until this
    /// object goes, and then leaves the host's layout (a box, a grid, a paned or a window; in
    /// another container it stays, black and without the tree, until the host removes it).
    GtkWidget* gtkWidget() const;
    const std::shared_ptr<View>& root() const;

    /// Opens the full-screen window, or closes it.
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    /// Runs on the main loop whenever full screen starts or ends, whoever asked (the host, the
    /// window manager, Escape).
    std::function<void(bool fullscreen)> onFullscreenChanged;

    /// What the widget and its full-screen window have presented so far.
    PresentationCounts counts() const;

    struct State;

private:
    explicit PlayerWidget(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace zel::platform::ui::gtk
