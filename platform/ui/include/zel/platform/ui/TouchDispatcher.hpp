#pragma once

#include "zel/platform/ui/Touch.hpp"
#include "zel/platform/ui/View.hpp"

#include <map>
#include <memory>

namespace zel::platform::ui {

class GestureRecognizer;

/// Delivers fingers to a view tree as the platform's event system does: hit testing from the
/// root, gesture recognisers of the hit view and its ancestors first, then the view itself;
/// taps that follow each other closely in time and place count up (double taps). Times come
/// from the main loop's clock.
///
/// Made with a root, points are in the root's coordinates. Made without one, it touches the
/// screen: points are screen points, and each touch goes to the shown windows from the top level
/// down until one's hit test answers a view. The touch simulator of tests and the on-screen
/// window host both feed their touches through here.
class TouchDispatcher {
public:
    explicit TouchDispatcher(std::shared_ptr<View> root) : root_(std::move(root)) {}
    TouchDispatcher() = default;

    const std::shared_ptr<View>& root() const { return root_; }

    std::shared_ptr<Touch> touchDown(Point rootPoint);
    void moveTo(const std::shared_ptr<Touch>& touch, Point rootPoint);
    void release(const std::shared_ptr<Touch>& touch);
    void cancel(const std::shared_ptr<Touch>& touch);

private:
    struct Sequence {
        std::shared_ptr<View> root;
        std::shared_ptr<View> hit;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled = false;
    };
    bool recognizerClaimed(const Sequence& s) const;

    std::shared_ptr<View> root_;
    std::map<Touch*, Sequence> sequences_;
    double lastTapTime_ = -1;
    Point lastTapPoint_;
    int tapCount_ = 0;
};

} // namespace zel::platform::ui
