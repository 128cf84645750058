#pragma once

#include "zel/platform/RunLoop.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace zel::platform {

/// A run loop for tests: time moves only when the test says so. Blocks and timers due at
/// the same time run in the order they were scheduled. Other threads may post to it; the
/// test thread runs what they posted with `runUntilIdle()` or waits for it with `runUntil()`.
class VirtualRunLoop : public RunLoop, public std::enable_shared_from_this<VirtualRunLoop> {
public:
    /// Starts at `startTime` seconds since 1970 (2026-01-01 00:00:00 UTC by default).
    static std::shared_ptr<VirtualRunLoop> create(double startTime = 1767225600.0);

    void post(Block block) override;
    void postAfter(double seconds, Block block) override;
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats,
                                         std::function<void(Timer&)> action) override;
    double now() const override;
    bool isLoopThread() const override;
    std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;

    /// Runs everything due now, including what those blocks post for now.
    /// Returns the number of blocks and timer firings run.
    std::size_t runUntilIdle();
    /// Moves time forward by `seconds`, running each block and timer at its due time.
    void advance(double seconds);
    /// Runs due work, waiting in real time for other threads' posts, until `done()` holds or
    /// `realTimeoutSeconds` pass. Virtual time does not move. Returns `done()`.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
    /// Number of scheduled entries (posted blocks and live timers) not yet run.
    std::size_t pendingCount() const;

private:
    explicit VirtualRunLoop(double startTime);
    struct Entry {
        Block block;
        std::shared_ptr<Timer> timer;
    };
    using Key = std::tuple<double, std::uint64_t>;
    void schedule(double due, Entry entry);
    bool runOneDueAt(double limit);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::map<Key, Entry> entries_;
    std::uint64_t sequence_ = 0;
    double now_;
    std::thread::id owner_;
};

} // namespace zel::platform
