#include "zel/platform/Timer.hpp"

#include "zel/platform/RunLoop.hpp"

namespace zel::platform {

Timer::Timer(double interval, bool repeats, Action action)
    : interval_(interval), repeats_(repeats), action_(std::move(action)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Action action) {
    return RunLoop::main()->scheduleTimer(interval, repeats, std::move(action));
}

void Timer::invalidate() {
    valid_ = false;
    // Dropping the action releases what it captured, as the timer no longer owns its target.
    Action dropped = std::move(action_);
    action_ = nullptr;
}

void Timer::fire() {
    if (!valid_)
        return;
    if (!repeats_) {
        Action action = std::move(action_);
        action_ = nullptr;
        valid_ = false;
        if (action)
            action(*this);
        return;
    }
    // Keep the action alive while it runs: it may invalidate this timer.
    Action action = action_;
    if (action)
        action(*this);
}

} // namespace zel::platform
