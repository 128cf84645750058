#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zel::platform::av {

/// Counts work handed to threads of its own (a pipeline's teardown, a proxy's stop) that has not
/// ended yet, so that an owner can wait for all of it before the process goes. Instances are
/// made once and never destroyed: such a thread may outlive static destruction at exit.
class OutstandingWork {
public:
    void begin() {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void end() {
        std::lock_guard lock(mutex_);
        --running_;
        done_.notify_all();
    }
    /// Waits until none is running, at most `seconds`; whether none is.
    bool waitUntilNone(double seconds) {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [&] { return running_ == 0; });
    }
    int running() {
        std::lock_guard lock(mutex_);
        return running_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int running_ = 0;
};

} // namespace zel::platform::av
