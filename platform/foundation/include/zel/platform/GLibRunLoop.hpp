#pragma once

#include "zel/platform/RunLoop.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

typedef struct _GMainContext GMainContext;

namespace zel::platform {

/// The real main loop on a GLib main context, so a GTK or GLib host can run the component
/// on its own loop. Run it on the caller's thread (`run()` / `iterate()`) or on a thread of
/// its own (`startThread()`).
class GLibRunLoop : public RunLoop, public std::enable_shared_from_this<GLibRunLoop> {
public:
    /// Uses `context` (a new one when null), taking a reference to it.
    static std::shared_ptr<GLibRunLoop> create(GMainContext* context = nullptr);
    ~GLibRunLoop() override;

    void post(Block block) override;
    void postAfter(double seconds, Block block) override;
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats,
                                         std::function<void(Timer&)> action) override;
    double now() const override;
    bool isLoopThread() const override;
    std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;

    GMainContext* context() const;
    /// Blocks, timers and timeouts of ours still on the context (a leak check counts them).
    std::size_t pendingCount() const;

    /// Runs the loop on this thread until `quit()`.
    void run();
    /// Dispatches what is ready; waits for work when `mayBlock`. Returns whether anything ran.
    bool iterate(bool mayBlock);
    /// Runs the loop on this thread until `done()` holds or `realTimeoutSeconds` pass; checks
    /// `done()` at least every 20 ms even when nothing is scheduled. Returns `done()`.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds);
    /// Ends `run()` (from any thread).
    void quit();
    /// Runs the loop on a new thread until `stopThread()` or destruction.
    void startThread();
    void stopThread();

private:
    struct Impl;
    explicit GLibRunLoop(GMainContext* context);
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::platform
