/*
 * Runs the state machine behind a touch gesture. The deliver methods update the set of tracked
 * fingers and pass the touches on to the touchesBegan family, which reports its verdict through
 * setState. That either applies the state, fails the gesture because a required recogniser
 * succeeded, or parks it while one is still undecided. apply makes a state take effect: it runs
 * the targets, feeds the subject and wakes the dependents, whose dependencyChanged then settles
 * what they had parked.
 */
#include "zel/platform/ui/GestureRecognizer.hpp"

#include "zel/platform/ui/View.hpp"

#include <algorithm>

namespace zel::platform::ui {

namespace {

// Numbers the fingers in the order they come down, so a recogniser can tell a touch of its
// own gesture from one of an earlier gesture. Every recogniser a touch reaches asks about the
// same finger; only the first asking counts it.
std::uint64_t serialOf(const std::shared_ptr<Touch>& touch) {
    // Held weakly so that a touch which has gone locks to null, and a new one at the same address
    // still counts as new.
    static std::weak_ptr<Touch> last;
    static std::uint64_t serial = 0;
    if (last.lock() != touch) {
        last = touch;
        ++serial;
    }
    return serial;
}

} // namespace

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    // A gesture under way is settled first: an active one is cancelled, an undecided one fails,
    // and either way apply wakes the recognisers waiting on this one.
    if (!enabled) {
        if (state_ == GestureState::began || state_ == GestureState::changed)
            apply(GestureState::cancelled);
        else if (state_ == GestureState::possible && (tracking_ || waiting_))
            apply(GestureState::failed);
    }
    enabled_ = enabled;
}

std::uint64_t GestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
    // An empty pointer sorts equal to a default one; anything else is a real target.
    bool tied =
        target.owner_before(std::weak_ptr<void>{}) || std::weak_ptr<void>{}.owner_before(target);
    auto id = nextTargetId_++;
    // tied is stored because an expired pointer and one that was never set both lock to null, yet
    // only the expired one may be dropped by apply.
    targets_.push_back({id, std::move(target), tied, std::move(action)});
    return id;
}

void GestureRecognizer::removeTarget(const std::shared_ptr<void>& target) {
    // Null stands for every target, including those added without an owner.
    if (!target) {
        targets_.clear();
        return;
    }
    // Neither sorting before the other means the same owner, which works without locking and
    // removes all of that owner's entries at once.
    std::erase_if(targets_, [&](const Target& t) {
        return !t.target.owner_before(target) && !target.owner_before(t.target);
    });
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this)
        return;
    // The link goes both ways: setState consults requiredFailures_, and the other's apply uses
    // dependents_ to wake this one. A shared_ptr must already own this recogniser, or
    // weak_from_this is empty and the wake-up never arrives.
    requiredFailures_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

Point GestureRecognizer::location(const View* view) const {
    // The mean of the fingers still down, so (10, 20) and (30, 40) give (20, 30). Once the last
    // finger is lifted the last point seen stands in, which gives actions run on ended a location.
    Point p = lastRootLocation_;
    if (!touches_.empty()) {
        p = {0, 0};
        for (const auto& t : touches_) {
            p.x += t->rootLocation.x / double(touches_.size());
            p.y += t->rootLocation.y / double(touches_.size());
        }
    }
    auto root = root_.lock();
    return root && view ? root->convertTo(p, view) : p;
}

bool GestureRecognizer::shouldReceiveTouchOn(const View&) const {
    return true;
}

bool GestureRecognizer::isFinished() const {
    return state_ == GestureState::ended || state_ == GestureState::failed ||
           state_ == GestureState::cancelled;
}

void GestureRecognizer::track(const TouchList& touches, bool ended) {
    for (const auto& t : touches) {
        root_ = t->root;
        lastRootLocation_ = t->rootLocation;
        auto it = std::find(touches_.begin(), touches_.end(), t);
        if (ended) {
            if (it != touches_.end())
                touches_.erase(it);
        } else if (it == touches_.end()) {
            touches_.push_back(t);
        }
    }
}

void GestureRecognizer::deliverBegan(const TouchList& touches) {
    if (!enabled_)
        return;
    // A finished state is kept until the next touch, so other recognisers can still ask about it
    // after the fingers are gone.
    if (isFinished())
        reset();
    if (waiting_) {
        // A new touch while waiting means more than this gesture happened.
        apply(GestureState::failed);
        return;
    }
    // tracking_ is read before it is set below, so firstTouch_ keeps the finger that opened the
    // gesture: fingers 5 and then 6 leave firstTouch_ at 5 and lastTouch_ at 6.
    if (!touches.empty()) {
        lastTouch_ = serialOf(touches.front());
        if (!tracking_)
            firstTouch_ = lastTouch_;
    }
    track(touches, false);
    tracking_ = true;
    touchesBegan(touches);
}

void GestureRecognizer::deliverMoved(const TouchList& touches) {
    track(touches, false);
    if (!enabled_ || isFinished() || waiting_)
        return;
    touchesMoved(touches);
}

void GestureRecognizer::deliverEnded(const TouchList& touches) {
    // Done before the checks, so a lifted finger leaves touches_ even when the gesture is already
    // decided or waiting.
    track(touches, true);
    if (!enabled_ || isFinished() || waiting_)
        return;
    touchesEnded(touches);
}

void GestureRecognizer::deliverCancelled(const TouchList& touches) {
    track(touches, true);
    // Unlike an ended touch, a cancelled one gets through while waiting; the default
    // touchesCancelled then fails the gesture and the parked state is never applied.
    if (!enabled_ || isFinished())
        return;
    touchesCancelled(touches);
}

void GestureRecognizer::touchesCancelled(const TouchList&) {
    if (state_ == GestureState::began || state_ == GestureState::changed)
        setState(GestureState::cancelled);
    else
        setState(GestureState::failed);
}

void GestureRecognizer::reset() {
    state_ = GestureState::possible;
    tracking_ = false;
    waiting_ = false;
    touches_.clear();
    // The count also moves on when a gesture finishes, so a value saved earlier no longer matches.
    ++generation_;
}

bool GestureRecognizer::recognisedWithin(const GestureRecognizer& other) const {
    const auto s = other.state_;
    const bool recognised =
        s == GestureState::began || s == GestureState::changed || s == GestureState::ended;
    // A state left over from an earlier gesture is not reset until that recogniser is touched
    // again; it says nothing about this gesture.
    return recognised && other.lastTouch_ >= firstTouch_;
}

// A waiting recogniser counts as undecided, so requirements chain. One that is disabled or has
// lost its view does not, and cannot hold others back.
bool GestureRecognizer::isPending() const {
    return enabled_ && !view_.expired() && state_ == GestureState::possible &&
           (tracking_ || waiting_);
}

void GestureRecognizer::setState(GestureState state) {
    if (isFinished() || state == state_)
        return;
    bool recognizing = state_ == GestureState::possible &&
                       (state == GestureState::ended || state == GestureState::began);
    if (recognizing) {
        // Successes are looked for across the whole list before undecided ones, so one that has
        // ended fails this gesture at once even if another is still pending.
        for (const auto& weak : requiredFailures_) {
            auto other = weak.lock();
            if (other && recognisedWithin(*other)) {
                apply(GestureState::failed);
                return;
            }
        }
        for (const auto& weak : requiredFailures_)
            if (auto other = weak.lock(); other && other->isPending()) {
                // state_ stays possible while parked, which makes this recogniser pending in the
                // eyes of its own dependents.
                waiting_ = true;
                pendingState_ = state;
                return;
            }
    }
    apply(state);
}

void GestureRecognizer::apply(GestureState state) {
    // An action may release the last outside owner; this reference keeps the object alive to the
    // end of the call.
    auto keep = shared_from_this();
    state_ = state;
    waiting_ = false;
    if (isFinished()) {
        tracking_ = false;
        ++generation_;
    }
    if (state != GestureState::failed && state != GestureState::possible) {
        std::erase_if(targets_, [](const Target& t) { return t.tied && t.target.expired(); });
        // Actions may add or remove targets, so a copy is walked; expiry is checked again because
        // an earlier action may have destroyed a later target.
        auto targets = targets_;
        for (const auto& t : targets)
            if (!t.tied || !t.target.expired())
                t.action(*this);
        stateSubject_.onNext(state);
    }
    // Told of failures too, although targets are not: a failure is what lets a parked dependent go
    // ahead.
    auto dependents = dependents_;
    for (const auto& weak : dependents)
        if (auto d = weak.lock())
            d->dependencyChanged();
}

void GestureRecognizer::dependencyChanged() {
    if (!waiting_)
        return;
    for (const auto& weak : requiredFailures_) {
        auto other = weak.lock();
        // A required recogniser that no longer exists counts as failed.
        if (!other)
            continue;
        if (recognisedWithin(*other)) {
            apply(GestureState::failed);
            return;
        }
        if (other->isPending())
            return;
    }
    apply(pendingState_);
}

} // namespace zel::platform::ui
