// Built only into the `tsan` preset: without ThreadSanitizer these pass trivially. Under it, a
// hand-off through GLib that TSan cannot see fails the test (halt_on_error).
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Timer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace zel::platform;

namespace {

// Waits for the other thread without ordering anything for TSan (a relaxed load is no
// synchronisation to it), so that only the hand-off under test can order the two threads.
void waitUnordered(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

} // namespace

// The loop is idle and unowned while the other thread posts, so GLib wakes nobody: only the
// post itself orders the block after the writes made before it.
TEST(RunLoopHandOff, BlockPostedFromAnotherThreadSeesWhatThatThreadWrote) {
    auto loop = GLibRunLoop::create();
    auto written = std::make_unique<int>(0);
    int seen = 0;
    bool ran = false;
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        *written = 42;
        loop->post([&] {
            seen = *written;
            ran = true;
        });
        posted.store(true, std::memory_order_relaxed);
    });
    waitUnordered(posted);
    while (!ran)
        loop->iterate(false);
    EXPECT_EQ(seen, 42);
    poster.join();
}

TEST(RunLoopHandOff, TimerScheduledFromAnotherThreadSeesWhatThatThreadWrote) {
    auto loop = GLibRunLoop::create();
    auto written = std::make_unique<int>(0);
    int seen = 0;
    bool fired = false;
    std::atomic<bool> scheduled{false};
    std::thread scheduler([&] {
        *written = 7;
        auto made = loop->scheduleTimer(0.0, false, [&](Timer&) {
            seen = *written;
            fired = true;
        });
        // Kept by the loop; the test only needs it to fire.
        made.reset();
        scheduled.store(true, std::memory_order_relaxed);
    });
    waitUnordered(scheduled);
    while (!fired)
        loop->iterate(false);
    EXPECT_EQ(seen, 7);
    scheduler.join();
}
