/*
 * Turns test gestures into touches on a dispatcher that works in root coordinates. The overloads
 * taking a view convert their point first; tap, multiTap and drag are built from touchDown, moveTo
 * and release, and end the touches they begin. A touch from touchDown alone is left for the caller
 * to release or cancel.
 */
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <cmath>

namespace zel::platform::ui {

Point TouchSimulator::toRoot(const View& view, Point p) const {
    return dispatcher_.root() ? view.convertTo(p, dispatcher_.root().get())
                              : view.convertToScreen(p);
}

std::shared_ptr<Touch> TouchSimulator::touchDown(const View& view, Point point) {
    return touchDown(toRoot(view, point));
}

std::shared_ptr<Touch> TouchSimulator::touchDown(Point rootPoint) {
    return dispatcher_.touchDown(rootPoint);
}

void TouchSimulator::moveTo(const std::shared_ptr<Touch>& touch, Point rootPoint) {
    dispatcher_.moveTo(touch, rootPoint);
}

void TouchSimulator::release(const std::shared_ptr<Touch>& touch) {
    dispatcher_.release(touch);
}

void TouchSimulator::cancel(const std::shared_ptr<Touch>& touch) {
    dispatcher_.cancel(touch);
}

void TouchSimulator::tap(Point rootPoint) {
    release(touchDown(rootPoint));
}

void TouchSimulator::tap(const View& view, std::optional<Point> point) {
    Rect b = view.bounds();
    tap(toRoot(view, point.value_or(b.center())));
}

void TouchSimulator::multiTap(Point rootPoint, int count, double gap) {
    auto loop = std::dynamic_pointer_cast<VirtualRunLoop>(RunLoop::main());
    for (int i = 0; i < count; ++i) {
        // Only a virtual loop can move time between taps; with another main loop the cast gives
        // null and the taps follow at once. Three taps advance the clock twice.
        if (i > 0 && loop)
            loop->advance(gap);
        tap(rootPoint);
    }
}

void TouchSimulator::drag(Point from, Point to, int steps) {
    auto touch = touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        // The touch is already at from, so i starts at 1: four steps give 0.25, 0.5, 0.75 and 1.
        // With steps at 0 nothing is divided and the touch is released where it began.
        double t = double(i) / steps;
        moveTo(touch, {lerp(from.x, to.x, t), lerp(from.y, to.y, t)});
    }
    release(touch);
}

} // namespace zel::platform::ui
