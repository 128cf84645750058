#pragma once

#include "ScreenPresenter.hpp"
#include "X11ShmPoolKeeper.hpp"
#include "zel/platform/ui/TouchDispatcher.hpp"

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
};

/// A GTK widget that shows the ui screen (every shown ui window), redraws when the tree changes
/// or a video view has a newer picture (checked at each tick of the widget's frame clock), and
/// turns pointer and touch presses, drags and releases into touches of the tree.
GtkWidget* newWindowHostWidget();
/// The widget's state; null for another widget.
WindowHostWidgetState* windowHostWidgetState(GtkWidget* widget);

} // namespace zel::platform::ui::gtk
