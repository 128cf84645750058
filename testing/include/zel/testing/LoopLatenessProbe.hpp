#pragma once

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

namespace zel::test {

/// A 10 ms repeating timer on the main loop that records how late it fired at worst: a loop
/// that waits on anything (a download, a lock the demuxer holds) shows up here.
class LoopLatenessProbe {
public:
    static constexpr double kInterval = 0.010;

    LoopLatenessProbe() : state_(std::make_shared<State>()) {
        state_->last = Clock::now();
        timer_ = platform::RunLoop::main()->scheduleTimer(
            kInterval, true, [state = state_](platform::Timer&) {
                const auto now = Clock::now();
                const double gap = std::chrono::duration<double>(now - state->last).count();
                state->worst = std::max(state->worst, gap - kInterval);
                state->last = now;
            });
    }
    ~LoopLatenessProbe() { timer_->invalidate(); }
    LoopLatenessProbe(const LoopLatenessProbe&) = delete;
    LoopLatenessProbe& operator=(const LoopLatenessProbe&) = delete;

    /// Seconds the timer fired late at worst since the probe started or was reset.
    double worst() const { return state_->worst; }
    /// Starts over, from now: time spent outside the loop before (in the test's own waits for
    /// threads) does not count.
    void reset() {
        state_->worst = 0;
        state_->last = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct State {
        Clock::time_point last;
        double worst = 0;
    };
    std::shared_ptr<State> state_;
    std::shared_ptr<platform::Timer> timer_;
};

} // namespace zel::test
