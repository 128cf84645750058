#pragma once

#include "zel/platform/ui/Touch.hpp"
#include "zel/platform/ui/TouchDispatcher.hpp"
#include "zel/platform/ui/View.hpp"

#include <optional>

namespace zel::platform::ui {

/// Puts fingers on a view tree as the platform's event system would (through the same
/// `TouchDispatcher` an on-screen window host uses). Points are in the root's coordinates
/// unless a view is given.
///
/// Made without a root, it touches the screen: points are screen points, and each touch goes
/// to the shown windows from the top level down until one's hit test answers a view.
class TouchSimulator {
public:
    explicit TouchSimulator(std::shared_ptr<View> root) : dispatcher_(std::move(root)) {}
    TouchSimulator() = default;

    std::shared_ptr<Touch> touchDown(Point rootPoint);
    std::shared_ptr<Touch> touchDown(const View& view, Point point);
    void moveTo(const std::shared_ptr<Touch>& touch, Point rootPoint);
    void release(const std::shared_ptr<Touch>& touch);
    void cancel(const std::shared_ptr<Touch>& touch);

    void tap(Point rootPoint);
    /// At the centre of `view` unless a point (in its coordinates) is given.
    void tap(const View& view, std::optional<Point> point = std::nullopt);
    /// `count` taps `gap` loop seconds apart; advances the virtual main loop between them.
    void multiTap(Point rootPoint, int count, double gap = 0.1);
    void drag(Point from, Point to, int steps = 5);

private:
    Point toRoot(const View& view, Point p) const;

    TouchDispatcher dispatcher_;
};

} // namespace zel::platform::ui
