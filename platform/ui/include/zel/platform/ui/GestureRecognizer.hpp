#pragma once

#include "zel/platform/rx/PublishSubject.hpp"
#include "zel/platform/ui/Touch.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zel::platform::ui {

class View;

/// `ended` is also the recognised state of discrete gestures such as taps.
enum class GestureState { possible, began, changed, ended, cancelled, failed };

/// Recognises a gesture from the touches of its view and the views inside it. Time-dependent
/// decisions (multi-tap windows, long presses) run on the main loop's clock.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    virtual ~GestureRecognizer() = default;

    std::shared_ptr<View> view() const { return view_.lock(); }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    /// Disabling cancels a gesture in progress.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView = true;

    /// The action runs while `target` lives; pass an empty pointer to tie it to nothing.
    std::uint64_t addTarget(std::weak_ptr<void> target, Action action);
    std::uint64_t addAction(Action action) { return addTarget({}, std::move(action)); }
    /// Removes every action of `target`, or all actions when it is null.
    void removeTarget(const std::shared_ptr<void>& target);
    /// Each state change that fires the actions, as a stream.
    rx::Observable<GestureState> stateChanges() const { return stateSubject_.asObservable(); }

    /// This recognizer recognises only once `other` has failed. A recognition of `other` in an
    /// earlier gesture (its last touch came down before this gesture's first) is over
    /// and holds nothing back.
    void requireToFail(const std::shared_ptr<GestureRecognizer>& other);

    /// Where the gesture is (the last touch), in `view`'s coordinates; null means the root's.
    Point location(const View* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }

    // Touch delivery, called by the touch dispatcher.
    virtual bool shouldReceiveTouchOn(const View& hitView) const;
    void deliverBegan(const TouchList& touches);
    void deliverMoved(const TouchList& touches);
    void deliverEnded(const TouchList& touches);
    void deliverCancelled(const TouchList& touches);
    /// Back to `possible`; called before a new touch sequence when the last one is over.
    virtual void reset();
    bool isFinished() const;
    bool isWaitingForFailures() const { return waiting_; }

protected:
    GestureRecognizer() = default;
    virtual void touchesBegan(const TouchList& touches) = 0;
    virtual void touchesMoved(const TouchList& touches) = 0;
    virtual void touchesEnded(const TouchList& touches) = 0;
    virtual void touchesCancelled(const TouchList& touches);
    /// Moves the state machine; a recognition waits while a required failure is pending.
    void setState(GestureState state);
    /// A counter that invalidates timers scheduled before the last reset.
    std::uint64_t generation() const { return generation_; }

private:
    friend class View;
    bool isPending() const;
    /// `other` has recognised during this recognizer's current gesture.
    bool recognisedWithin(const GestureRecognizer& other) const;
    void apply(GestureState state);
    void dependencyChanged();
    void track(const TouchList& touches, bool ended);

    struct Target {
        std::uint64_t id;
        std::weak_ptr<void> target;
        bool tied;
        Action action;
    };
    std::weak_ptr<View> view_;
    GestureState state_ = GestureState::possible;
    bool enabled_ = true;
    bool tracking_ = false;
    bool waiting_ = false;
    GestureState pendingState_ = GestureState::possible;
    std::vector<Target> targets_;
    std::uint64_t nextTargetId_ = 1;
    std::uint64_t generation_ = 0;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredFailures_;
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
    TouchList touches_;
    std::uint64_t firstTouch_ = 0;
    std::uint64_t lastTouch_ = 0;
    std::weak_ptr<View> root_;
    Point lastRootLocation_;
    rx::PublishSubject<GestureState> stateSubject_;
};

} // namespace zel::platform::ui
