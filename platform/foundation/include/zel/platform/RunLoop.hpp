#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zel::platform {

class Timer;
class SerialQueue;

/// The main run loop: everything of the component runs on it, and the platform layer
/// delivers every event on it. `post` may be called from any thread.
class RunLoop {
public:
    using Block = std::function<void()>;

    virtual ~RunLoop() = default;

    /// Runs `block` on the loop, after the blocks already posted.
    virtual void post(Block block) = 0;
    /// Runs `block` on the loop once `seconds` of loop time have passed.
    virtual void postAfter(double seconds, Block block) = 0;
    /// Schedules a timer; the loop keeps it (and what its action captures) until it is
    /// invalidated or, for a one-shot timer, until it has fired.
    virtual std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats,
                                                 std::function<void(Timer&)> action) = 0;
    /// Wall time of the loop, seconds since 1970 (virtual in tests).
    virtual double now() const = 0;
    /// True when called on the thread that runs the loop.
    virtual bool isLoopThread() const = 0;
    /// A serial queue that fits this loop: its own thread for a real loop, the loop itself
    /// for a virtual one so that tests stay deterministic.
    virtual std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) = 0;

    /// The process's main loop. Throws `std::logic_error` while none is installed: nothing
    /// makes one behind the host's back (hosts install it with the other platform services,
    /// `zel::ZelPlatformServices::install`).
    static std::shared_ptr<RunLoop> main();
    /// Installs the main loop; null removes it.
    static void setMain(std::shared_ptr<RunLoop> loop);
    /// Posts `block` to the main loop from a thread of the platform's own. Dropped when no
    /// loop is installed: once the host has removed its services, no one is left to hear it,
    /// and a worker thread must not fail for that.
    static void postToMain(Block block);
};

/// Seconds since 1970 on the main loop's clock.
double currentTimeSeconds();

} // namespace zel::platform
