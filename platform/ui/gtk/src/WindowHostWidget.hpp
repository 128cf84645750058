#pragma once

#include "ScreenPresenter.hpp"
#include "X11ShmPoolKeeper.hpp"
#include "zel/platform/ui/TouchDispatcher.hpp"
#include "zel/platform/ui/Window.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace zel::platform::ui::gtk {

/// What the widget keeps besides its GObject: the presenter, the touch path, and the host's
/// hook for size changes.
struct WindowHostWidgetState {
    ScreenPresenter presenter;
    X11ShmPoolKeeper shmPool;
    /// Touches the screen: widget points are screen points.
    TouchDispatcher touches;
    std::shared_ptr<Touch> touch;
    Point dragStart;
    Point lastPoint;
    /// The widget's size in points, whenever it changes.
    std::function<void(double width, double height)> resized;

    /// Shows `root` alone and sends touches to it (null: the screen).
    void setRoot(std::shared_ptr<View> root) {
        presenter.setRoot(root);
        touches = root ? TouchDispatcher(std::move(root)) : TouchDispatcher();
    }
    /// Shows nothing and takes no touches from now on.
    bool blank = false;
};

/// A GTK widget that shows the ui screen (every shown ui window), redraws when the tree changes
/// or a video view has a newer picture (checked at each tick of the widget's frame clock), and
/// turns pointer and touch presses, drags and releases into touches of the tree.
GtkWidget* newWindowHostWidget();
/// The widget's state; null for another widget.
WindowHostWidgetState* windowHostWidgetState(GtkWidget* widget);

/// Lets the widget filling `window` paint every pixel of it, with no window background beneath.
void leaveBackgroundToContent(GtkWindow* window);

/// Makes the screen `width` × `height` points with the size classes of a window of that size;
/// the windows that filled the screen keep filling it, and `main` always does.
void applyScreenSize(double width, double height, const std::shared_ptr<Window>& main);

} // namespace zel::platform::ui::gtk
