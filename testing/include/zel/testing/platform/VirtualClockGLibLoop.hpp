#pragma once

#include "zel/platform/RunLoop.hpp"

#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;

namespace zel::platform {

class GLibRunLoop;
class VirtualRunLoop;

/// A main loop for tests of real network code: posted blocks and GIO completions run on the
/// process's default GLib context as on the real loop, while loop time (`now()`, timers,
/// delayed blocks) moves only when the test calls `advance()`. Heartbeats and time-outs then
/// happen when the test says, however slowly a loaded machine runs the I/O in between.
class VirtualClockGLibLoop : public RunLoop {
public:
    static std::shared_ptr<VirtualClockGLibLoop> create();
    ~VirtualClockGLibLoop() override;

    void post(Block block) override;
    void postAfter(double seconds, Block block) override;
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats,
                                         std::function<void(Timer&)> action) override;
    double now() const override;
    bool isLoopThread() const override;
    std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;

    /// Moves loop time forward by `seconds`, running each timer and delayed block at its due
    /// time; what they post runs with the I/O, on the next `runUntil()`.
    void advance(double seconds);
    /// Runs posted blocks and I/O until `done()` holds or `realTimeoutSeconds` pass; loop time
    /// does not move. Returns `done()`.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds);
    GMainContext* context() const;

private:
    VirtualClockGLibLoop();
    std::shared_ptr<GLibRunLoop> io_;
    std::shared_ptr<VirtualRunLoop> clock_;
};

} // namespace zel::platform
