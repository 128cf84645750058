#include "zel/platform/av/PlaybackWatchdog.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zel::platform::av {

namespace {
// Positions closer than this count as the same: a paused clock can still report a few
// nanoseconds of drift.
constexpr double kProgressEpsilon = 0.01;
constexpr double kMaxCheckInterval = 0.25;
} // namespace

struct PlaybackWatchdog::State {
    double timeout = PlaybackWatchdog::kDefaultTimeoutSeconds;
    std::function<Probe()> probe;
    std::function<void(double)> stalled;
    std::shared_ptr<Timer> timer;
    // When the position last moved (or watching began), and where it was then.
    std::optional<double> since;
    double position = 0.0;
    bool fired = false;
};

PlaybackWatchdog::PlaybackWatchdog(double timeoutSeconds, std::function<Probe()> probe,
                                   std::function<void(double)> stalled)
    : state_(std::make_shared<State>()) {
    state_->timeout = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    state_->probe = std::move(probe);
    state_->stalled = std::move(stalled);
    const double interval = std::min(kMaxCheckInterval, state_->timeout / 4);
    std::weak_ptr<State> weak = state_;
    state_->timer = RunLoop::main()->scheduleTimer(interval, true, [weak](Timer&) {
        // The stall handler may destroy the watchdog: the check holds the state, never the
        // watchdog itself.
        if (auto state = weak.lock())
            check(state);
    });
}

PlaybackWatchdog::~PlaybackWatchdog() {
    if (auto timer = std::exchange(state_->timer, nullptr))
        timer->invalidate();
}

void PlaybackWatchdog::restart() {
    state_->since.reset();
}

void PlaybackWatchdog::check(const std::shared_ptr<State>& state) {
    if (state->fired || !state->probe)
        return;
    const Probe probe = state->probe();
    const double now = RunLoop::main()->now();
    if (!probe.expectingProgress) {
        state->since.reset();
        return;
    }
    if (!state->since || std::fabs(probe.position - state->position) > kProgressEpsilon) {
        state->since = now;
        state->position = probe.position;
        return;
    }
    const double idle = now - *state->since;
    if (idle < state->timeout)
        return;
    state->fired = true;
    if (auto timer = std::exchange(state->timer, nullptr))
        timer->invalidate();
    if (state->stalled)
        state->stalled(idle);
}

} // namespace zel::platform::av
