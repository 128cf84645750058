/*
 * Carries each touch from down to release or cancel, to gesture recognizers first and then to the
 * hit view. touchDown() fixes the hit view and the recognizers for the whole touch and stores them
 * in sequences_, where the later calls look them up. Once a recognizer claims the touch, the view
 * gets one cancel and nothing more.
 */
#include "zel/platform/ui/TouchDispatcher.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/GestureRecognizer.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/platform/ui/Window.hpp"

#include <cmath>

namespace zel::platform::ui {

std::shared_ptr<Touch> TouchDispatcher::touchDown(Point rootPoint) {
    double now = RunLoop::main()->now();
    // The time runs from the last release, not the last press. Both points are still as the caller
    // gave them here, in screen space when there is no root_, and release() stores its point to
    // match.
    bool repeat = lastTapTime_ >= 0 &&
                  now - lastTapTime_ <= TapGestureRecognizer::multiTapInterval() &&
                  std::hypot(rootPoint.x - lastTapPoint_.x, rootPoint.y - lastTapPoint_.y) < 45;
    tapCount_ = repeat ? tapCount_ + 1 : 1;

    auto touch = std::make_shared<Touch>();
    touch->timestamp = now;
    touch->tapCount = tapCount_;
    Sequence s;
    if (root_) {
        s.root = root_;
        s.hit = root_->hitTest(rootPoint);
    } else {
        std::shared_ptr<Window> window;
        s.hit = Application::shared().hitTest(rootPoint, &window);
        s.root = window;
        if (window)
            rootPoint = window->convertFromScreen(rootPoint);
    }
    touch->root = s.root;
    touch->rootLocation = touch->previousRootLocation = rootPoint;
    // A touch that hits nothing is returned but not stored, so later calls with it do nothing.
    if (!s.hit)
        return touch;
    touch->view = s.hit;
    // Runs from the hit view outwards, so inner recognizers get the touch before those of their
    // ancestors.
    for (View* v = s.hit.get(); v; v = v->superview().get())
        for (const auto& r : v->gestureRecognizers())
            if (r->isEnabled() && r->shouldReceiveTouchOn(*s.hit))
                s.recognizers.push_back(r);
    TouchList list{touch};
    for (const auto& r : s.recognizers)
        r->deliverBegan(list);
    auto& stored = sequences_[touch.get()] = std::move(s);
    // If a recognizer claims the touch at once, the view never sees it begin and so must not get a
    // cancel later.
    if (!recognizerClaimed(stored))
        stored.hit->touchesBegan(list);
    else
        stored.viewCancelled = true;
    return touch;
}

// Recognizers that leave cancelsTouchesInView off can run beside the view's own touch handling.
bool TouchDispatcher::recognizerClaimed(const Sequence& s) const {
    for (const auto& r : s.recognizers) {
        auto st = r->state();
        if (r->cancelsTouchesInView &&
            (st == GestureState::began || st == GestureState::changed || st == GestureState::ended))
            return true;
    }
    return false;
}

void TouchDispatcher::moveTo(const std::shared_ptr<Touch>& touch, Point rootPoint) {
    auto found = sequences_.find(touch.get());
    if (found == sequences_.end())
        return;
    auto& s = found->second;
    if (!root_)
        rootPoint = s.root->convertFromScreen(rootPoint);
    touch->previousRootLocation = touch->rootLocation;
    touch->rootLocation = rootPoint;
    touch->phase = TouchPhase::moved;
    touch->timestamp = RunLoop::main()->now();
    TouchList list{touch};
    for (const auto& r : s.recognizers)
        r->deliverMoved(list);
    if (s.viewCancelled)
        return;
    if (recognizerClaimed(s)) {
        s.viewCancelled = true;
        s.hit->touchesCancelled(list);
    } else {
        s.hit->touchesMoved(list);
    }
}

void TouchDispatcher::release(const std::shared_ptr<Touch>& touch) {
    auto found = sequences_.find(touch.get());
    if (found == sequences_.end())
        return;
    // The sequence leaves the map before any callback runs, so a callback that releases or cancels
    // the same touch again finds nothing.
    Sequence s = std::move(found->second);
    sequences_.erase(found);
    touch->phase = TouchPhase::ended;
    touch->timestamp = RunLoop::main()->now();
    lastTapTime_ = touch->timestamp;
    lastTapPoint_ = root_ ? touch->rootLocation : s.root->convertToScreen(touch->rootLocation);
    TouchList list{touch};
    for (const auto& r : s.recognizers)
        r->deliverEnded(list);
    if (s.viewCancelled)
        return;
    // A tap may be recognized only by this lift, and then the view gets a cancel in place of the
    // end.
    if (recognizerClaimed(s))
        s.hit->touchesCancelled(list);
    else
        s.hit->touchesEnded(list);
}

void TouchDispatcher::cancel(const std::shared_ptr<Touch>& touch) {
    auto found = sequences_.find(touch.get());
    if (found == sequences_.end())
        return;
    Sequence s = std::move(found->second);
    sequences_.erase(found);
    // lastTapTime_ is left alone, so a cancelled touch does not count as the first half of a
    // double tap.
    touch->phase = TouchPhase::cancelled;
    TouchList list{touch};
    for (const auto& r : s.recognizers)
        r->deliverCancelled(list);
    if (!s.viewCancelled)
        s.hit->touchesCancelled(list);
}

} // namespace zel::platform::ui
