#pragma once

#include <functional>
#include <memory>

namespace zel::platform {

/// A timer on a run loop. A repeating timer keeps its period from its first due time, so
/// late firings do not accumulate drift.
class Timer {
public:
    using Action = std::function<void(Timer&)>;

    Timer(double interval, bool repeats, Action action);

    /// A timer scheduled on the main loop.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Action action);

    void invalidate();
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    double interval() const { return interval_; }

    /// Called by the loop when the timer is due; drops the action after the last firing.
    void fire();

private:
    double interval_;
    bool repeats_;
    bool valid_ = true;
    Action action_;
};

} // namespace zel::platform
