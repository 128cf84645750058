/*
 * Runs a list of steps in order by polling on the run loop. start() arms the first step, poll()
 * looks at the current one and posts itself again until it can move on, and next() arms the
 * following step or reports the end. The two phases of a step share deadline_, which is set afresh
 * on entering each.
 */
#include "DemoSteps.hpp"

#include <cstdlib>

namespace zel::demo {

namespace {
// Often enough to follow the player closely, seldom enough to cost nothing.
constexpr double kPollInterval = 0.1;
} // namespace

std::shared_ptr<DemoSteps> DemoSteps::create(std::shared_ptr<platform::RunLoop> loop, Say say,
                                             Say failed, std::function<void()> done) {
    return std::shared_ptr<DemoSteps>(
        new DemoSteps(std::move(loop), std::move(say), std::move(failed), std::move(done)));
}

DemoSteps::DemoSteps(std::shared_ptr<platform::RunLoop> loop, Say say, Say failed,
                     std::function<void()> done)
    : loop_(std::move(loop)), say_(std::move(say)), failed_(std::move(failed)),
      done_(std::move(done)) {}

DemoSteps& DemoSteps::add(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

std::string DemoSteps::stepSkippedForTests() {
    const char* name = std::getenv("ZEL_DEMO_TEST_SKIP_STEP");
    return name ? name : "";
}

std::optional<std::string> DemoSteps::current() const {
    if (!started_ || index_ >= steps_.size())
        return std::nullopt;
    return steps_[index_].name;
}

void DemoSteps::start() {
    if (started_)
        return;
    started_ = true;
    index_ = 0;
    phase_ = Phase::waitingForMoment;
    deadline_ = loop_->now() + (steps_.empty() ? 0 : steps_.front().seconds);
    poll();
}

void DemoSteps::next() {
    ++index_;
    phase_ = Phase::waitingForMoment;
    if (index_ >= steps_.size()) {
        if (done_)
            done_();
        return;
    }
    deadline_ = loop_->now() + steps_[index_].seconds;
    // Polls at once, so successive steps whose conditions already hold run through in one pass,
    // without 0.1 s between them.
    poll();
}

void DemoSteps::poll() {
    if (cancelled_ || index_ >= steps_.size())
        return;
    auto& step = steps_[index_];
    if (phase_ == Phase::waitingForMoment) {
        // The condition is asked before the clock, so a moment that arrives on the last poll still
        // counts.
        if (step.ready && !step.ready()) {
            if (loop_->now() >= deadline_)
                return fail(step.act ? "its moment never came" : "it never happened");
        } else if (!step.act) {
            return next();
        } else {
            if (step.name == stepSkippedForTests()) {
                say_(step.name + " (left out for a test)");
            } else if (!step.act()) {
                return fail("not on screen");
            } else {
                say_(step.name);
            }
            phase_ = Phase::waitingForEffect;
            // The effect gets the full time again: a step of 5 s may take about 10 s in all.
            deadline_ = loop_->now() + step.seconds;
        }
    }
    // Not an else: the effect is checked in the same pass as the act.
    if (phase_ == Phase::waitingForEffect) {
        if (!step.tookEffect || step.tookEffect())
            return next();
        if (loop_->now() >= deadline_)
            return fail(step.noEffect.empty() ? "it had no effect" : step.noEffect);
    }
    // A pending poll must not keep the script alive; once its owner drops it, the callback does
    // nothing.
    std::weak_ptr<DemoSteps> weak = weak_from_this();
    loop_->postAfter(kPollInterval, [weak] {
        if (auto self = weak.lock())
            self->poll();
    });
}

void DemoSteps::fail(const std::string& why) {
    cancelled_ = true;
    if (failed_)
        failed_("step failed: " + steps_[index_].name + ": " + why);
}

} // namespace zel::demo
