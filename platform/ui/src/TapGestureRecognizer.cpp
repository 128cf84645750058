/*
 * Turns touch callbacks into state changes for the tap, pan and long-press recognizers. Each one
 * stores the root-space point where the touch went down and judges later moves by their distance
 * from it. Tap and long press also post delayed blocks to the main run loop. Those blocks hold a
 * weak pointer and check generation() and the state when they run, so a block whose generation no
 * longer matches does nothing.
 */
#include "zel/platform/ui/TapGestureRecognizer.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Control.hpp"

#include <atomic>
#include <cmath>

namespace zel::platform::ui {

namespace {

// One value for the whole process; the touch dispatcher reads it too when it counts repeated taps.
std::atomic<double> tapInterval{0.35};

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

double TapGestureRecognizer::multiTapInterval() {
    return tapInterval.load();
}
void TapGestureRecognizer::setMultiTapInterval(double seconds) {
    tapInterval = seconds;
}

// Walks from the hit view up to, but not including, the recognizer's own view, so a recognizer
// attached to a control itself still gets that control's touches.
bool TapGestureRecognizer::shouldReceiveTouchOn(const View& hitView) const {
    // A touch on any view inside a control (its image, its content view) is the control's
    // touch, just as one on the control itself: a tap area around it must not take it.
    const auto own = view();
    for (const View* v = &hitView; v && v != own.get(); v = v->superview().get())
        if (dynamic_cast<const Control*>(v))
            return false;
    return true;
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    taps_ = 0;
}

void TapGestureRecognizer::touchesBegan(const TouchList& touches) {
    down_ = touches.front()->rootLocation;
    ++timer_; // the next tap came in time
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches) {
    if (distance(touches.front()->rootLocation, down_) > allowableMovement)
        setState(GestureState::failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList&) {
    if (++taps_ >= numberOfTapsRequired) {
        setState(GestureState::ended);
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    auto gen = generation();
    auto timer = ++timer_;
    // Fails the gesture when the next tap is late. A new touch or a later lift bumps timer_, so
    // only the newest block can act.
    RunLoop::main()->postAfter(multiTapInterval(), [weak, gen, timer] {
        auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
        if (self && self->generation() == gen && self->timer_ == timer &&
            self->state() == GestureState::possible && !self->isWaitingForFailures())
            self->setState(GestureState::failed);
    });
}

Point PanGestureRecognizer::translation(const View* view) const {
    auto root = this->view() ? this->view()->root() : nullptr;
    Point now = location(nullptr);
    if (!root || !view)
        return {now.x - start_.x, now.y - start_.y};
    // Both points are converted before subtracting, so the result follows the view's own scale and
    // rotation: in a view scaled by 2, a 20-point drag gives 10.
    Point a = root->convertTo(start_, view), b = root->convertTo(now, view);
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::touchesBegan(const TouchList& touches) {
    start_ = touches.front()->rootLocation;
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches) {
    if (state() == GestureState::possible) {
        // start_ stays at the touch-down point, so translation() includes the distance it took to
        // begin.
        if (distance(touches.front()->rootLocation, start_) >= minimumDistance)
            setState(GestureState::began);
    } else {
        setState(GestureState::changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList&) {
    if (state() == GestureState::began || state() == GestureState::changed)
        setState(GestureState::ended);
    else
        setState(GestureState::failed);
}

void LongPressGestureRecognizer::touchesBegan(const TouchList& touches) {
    start_ = touches.front()->rootLocation;
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    auto gen = generation();
    RunLoop::main()->postAfter(minimumPressDuration, [weak, gen] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        // Lifting or moving too far asks for failed, so a state of possible with a touch still
        // down means the press was held.
        if (self && self->generation() == gen && self->state() == GestureState::possible &&
            self->numberOfTouches() > 0)
            self->setState(GestureState::began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList& touches) {
    if (state() == GestureState::possible) {
        if (distance(touches.front()->rootLocation, start_) > allowableMovement)
            setState(GestureState::failed);
    } else {
        setState(GestureState::changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&) {
    if (state() == GestureState::began || state() == GestureState::changed)
        setState(GestureState::ended);
    else
        setState(GestureState::failed);
}

} // namespace zel::platform::ui
