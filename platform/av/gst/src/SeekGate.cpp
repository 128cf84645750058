/*
 * Holds a seek back by polling on the main loop. `pass` stores the callback and raises the hold on
 * replies, then `check` either sends at once or arms a one-shot timer that runs `check` again.
 * Sending leaves the hold up, so `seekDone` or `cancel` must follow to let the replies go. All of
 * this lives in a shared state block, which timers reference weakly, so a pending timer does not
 * keep a destroyed gate's state alive.
 */
#include "SeekGate.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"

#include <algorithm>
#include <utility>

namespace zel::platform::av {

namespace {
// Timers shorter than this are not worth arming: the next look comes this much later.
constexpr double kShortestWait = 0.001;
} // namespace

const SeekGate::Timing SeekGate::kTiming{0.400, 0.500, 0.005};

struct SeekGate::State {
    std::shared_ptr<Downloads> downloads;
    Timing timing;
    std::function<void()> send;
    double startedAt = 0.0;
    bool holding = false;
    double lastWait = 0.0;
    std::shared_ptr<Timer> timer;

    void stopTimer() {
        if (auto t = std::exchange(timer, nullptr))
            t->invalidate();
    }
    // Clearing the flag first makes repeated calls harmless: `cancel` after `seekDone` releases
    // nothing twice. Without downloads the flag is never set, so the null pointer is not touched.
    void release() {
        if (std::exchange(holding, false))
            downloads->release();
    }
};

namespace {

void check(const std::shared_ptr<SeekGate::State>& state) {
    if (!state->send)
        return;
    const double waited = RunLoop::main()->now() - state->startedAt;
    const auto quietLeft = SeekGate::quietLeft(state->downloads->activity(), state->timing.settle);
    const double boundLeft = state->timing.bound - waited;
    // An empty `quietLeft` means no end is in sight, so then only the bound can send the seek.
    if ((quietLeft && *quietLeft <= 0) || boundLeft <= 0) {
        state->stopTimer();
        state->lastWait = std::max(0.0, waited);
        // Must precede the send, or the requests of the restarted streams would be held too.
        state->downloads->admitNew();
        // Last: sending may end whatever owns the gate.
        auto send = std::exchange(state->send, nullptr);
        send();
        return;
    }
    // The stream awaited may ask at any moment: look again soon rather than at the settle time.
    double next = std::min(state->timing.poll, boundLeft);
    if (quietLeft && *quietLeft > 0)
        next = std::min(next, *quietLeft);
    // With 0.0004 s of the bound left, the timer still runs 0.001 s, so a wait can slightly exceed
    // the bound.
    next = std::max(kShortestWait, next);
    state->stopTimer();
    std::weak_ptr<SeekGate::State> weak = state;
    state->timer = RunLoop::main()->scheduleTimer(next, false, [weak](Timer&) {
        if (auto s = weak.lock())
            check(s);
    });
}

} // namespace

std::optional<double> SeekGate::quietLeft(const Activity& activity, double settle) {
    if (activity.blockingRequests > 0 || activity.repliesUnderWay > 0)
        return std::nullopt;
    // With a settle time of 0.4 s, a reply 0.15 s old leaves 0.25 s; one 0.6 s old leaves 0.
    return activity.sinceAwaitedReply ? std::max(0.0, settle - *activity.sinceAwaitedReply) : 0.0;
}

SeekGate::SeekGate(std::shared_ptr<Downloads> downloads, Timing timing)
    : state_(std::make_shared<State>()) {
    state_->downloads = std::move(downloads);
    state_->timing = timing;
}

SeekGate::~SeekGate() {
    cancel();
}

void SeekGate::pass(std::function<void()> send) {
    auto& s = *state_;
    if (!s.downloads) {
        s.lastWait = 0.0;
        send();
        return;
    }
    // A replacing seek inherits the running timer and start time, so repeated seeks cannot push
    // the bound further away.
    const bool waitingAlready = static_cast<bool>(s.send);
    s.send = std::move(send);
    if (waitingAlready)
        return;
    s.startedAt = RunLoop::main()->now();
    if (!s.holding) {
        s.holding = true;
        s.downloads->hold();
    }
    // Held apart from the member: sending may end the gate.
    auto keep = state_;
    check(keep);
}

void SeekGate::seekDone() {
    state_->release();
}

void SeekGate::cancel() {
    state_->send = nullptr;
    state_->stopTimer();
    state_->release();
}

bool SeekGate::waiting() const {
    return static_cast<bool>(state_->send);
}

double SeekGate::lastWait() const {
    return state_->lastWait;
}

} // namespace zel::platform::av
