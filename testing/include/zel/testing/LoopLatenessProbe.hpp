#pragma once

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace zel::test {

/// A 10 ms repeating timer on the main loop that records how late it fired at worst: a loop
/// that waits on anything (a download, a lock the demuxer holds) shows up here. Time the loop's
/// thread spent ready but waiting for a CPU (the kernel's run-queue delay) is taken off: on a
/// loaded machine that is the machine's lateness, not the loop's.
class LoopLatenessProbe {
public:
    static constexpr double kInterval = 0.010;
    /// Lateness that only a loop waiting on something can reach: the network's shortest
    /// time-outs are seconds, a busy or sanitized machine's scheduling costs milliseconds to a
    /// few hundred. Tests fail beyond it; the fine figure is theirs to print.
    static constexpr double kFreezeSeconds = 1.5;

    LoopLatenessProbe() : state_(std::make_shared<State>()) {
        reset();
        timer_ = platform::RunLoop::main()->scheduleTimer(
            kInterval, true, [state = state_](platform::Timer&) {
                const auto now = Clock::now();
                const double waited = runQueueSeconds();
                const double gap = std::chrono::duration<double>(now - state->last).count();
                state->worst = std::max(state->worst, gap - kInterval - (waited - state->waited));
                state->last = now;
                state->waited = waited;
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
        state_->waited = runQueueSeconds();
    }

    /// Seconds the calling thread has waited on a run queue since it started; 0 where the
    /// kernel does not tell.
    static double runQueueSeconds() {
        std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        const bool read = std::fscanf(file, "%llu %llu", &running, &waiting) == 2;
        std::fclose(file);
        return read ? static_cast<double>(waiting) / 1e9 : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct State {
        Clock::time_point last;
        double waited = 0;
        double worst = 0;
    };
    std::shared_ptr<State> state_;
    std::shared_ptr<platform::Timer> timer_;
};

} // namespace zel::test
