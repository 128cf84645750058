#pragma once

#include <functional>
#include <memory>

namespace zel::platform {
class RunLoop;
}

namespace zel::platform::rx {

/// Where an observer receives its events.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void schedule(std::function<void()> work) = 0;
};

using SchedulerPtr = std::shared_ptr<Scheduler>;

/// Delivers on the main run loop: at once when called on the loop thread with nothing of its
/// own waiting, otherwise queued on the loop behind what is waiting, so order is kept.
class MainScheduler final : public Scheduler {
public:
    static SchedulerPtr instance();
    void schedule(std::function<void()> work) override;
};

} // namespace zel::platform::rx
