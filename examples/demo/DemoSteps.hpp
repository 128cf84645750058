#pragma once

#include "zel/platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::demo {

/// The demo's script as a chain of steps. Each step waits for the moment it needs (something
/// the player reported, a control on screen), acts, and then waits for its action to take
/// effect; only then does the next step begin. A step whose moment or effect does not come in
/// its time fails the script, named.
class DemoSteps : public std::enable_shared_from_this<DemoSteps> {
public:
    struct Step {
        /// What the step does ("tap pause") or waits for ("the mid-roll to end").
        std::string name{};
        /// The moment to act; none acts at once.
        std::function<bool()> ready{};
        /// Answers whether it found what it was to touch; none only waits.
        std::function<bool()> act{};
        /// Holds once the action took effect; none needs no check.
        std::function<bool()> tookEffect{};
        /// Said when `tookEffect` never held ("the video did not pause").
        std::string noEffect{};
        /// Seconds for the moment and the effect each.
        double seconds = 5.0;
    };

    using Say = std::function<void(const std::string&)>;
    /// `failed` gets the failure's line; `done` runs once every step took effect.
    static std::shared_ptr<DemoSteps> create(std::shared_ptr<platform::RunLoop> loop, Say say,
                                             Say failed, std::function<void()> done);

    DemoSteps& add(Step step);
    void start();
    /// Stops at the current step without failing.
    void cancel() { cancelled_ = true; }
    /// The step under way; none before the start and after the end.
    std::optional<std::string> current() const;

    /// For the tests of the demo: the step of this name announces itself but does not act, so
    /// that its check must fail. From the environment variable ZEL_DEMO_TEST_SKIP_STEP.
    static std::string stepSkippedForTests();

private:
    DemoSteps(std::shared_ptr<platform::RunLoop> loop, Say say, Say failed,
              std::function<void()> done);
    enum class Phase { waitingForMoment, waitingForEffect };
    void poll();
    void next();
    void fail(const std::string& why);

    std::shared_ptr<platform::RunLoop> loop_;
    Say say_;
    Say failed_;
    std::function<void()> done_;
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    bool started_ = false;
    bool cancelled_ = false;
    Phase phase_ = Phase::waitingForMoment;
    double deadline_ = 0;
};

} // namespace zel::demo
