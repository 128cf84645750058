#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/SerialQueue.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/testing/LoopLatenessProbe.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace zel::platform;

TEST(VirtualRunLoop, RunsBlocksAndTimersInDueOrderThenSchedulingOrder) {
    auto loop = VirtualRunLoop::create(1000.0);
    std::vector<std::string> order;
    loop->postAfter(2.0, [&] { order.push_back("after2"); });
    loop->scheduleTimer(1.0, false, [&](Timer&) { order.push_back("timer1"); });
    loop->postAfter(1.0, [&] { order.push_back("after1"); });
    loop->post([&] {
        order.push_back("now");
        loop->post([&] { order.push_back("nested-now"); });
    });

    loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"now", "nested-now"}));
    EXPECT_DOUBLE_EQ(loop->now(), 1000.0);

    loop->advance(1.5);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "nested-now", "timer1", "after1"}));
    EXPECT_DOUBLE_EQ(loop->now(), 1001.5);
    loop->advance(0.5);
    EXPECT_EQ(order.back(), "after2");
}

TEST(VirtualRunLoop, ClockReadsTheDueTimeInsideABlock) {
    auto loop = VirtualRunLoop::create(0.0);
    double seen = -1;
    loop->postAfter(0.25, [&] { seen = loop->now(); });
    loop->advance(10.0);
    EXPECT_DOUBLE_EQ(seen, 0.25);
    EXPECT_DOUBLE_EQ(loop->now(), 10.0);
}

TEST(VirtualRunLoop, RepeatingTimerKeepsItsPeriodWithoutDrift) {
    auto loop = VirtualRunLoop::create(0.0);
    std::vector<double> firings;
    auto timer = loop->scheduleTimer(0.1, true, [&](Timer&) { firings.push_back(loop->now()); });
    loop->advance(1.0);
    ASSERT_EQ(firings.size(), 10u);
    for (std::size_t i = 0; i < firings.size(); ++i)
        EXPECT_NEAR(firings[i], 0.1 * static_cast<double>(i + 1), 1e-9);

    // Even across one big jump the firings stay on the grid.
    loop->advance(0.55);
    EXPECT_EQ(firings.size(), 15u);
    EXPECT_NEAR(firings.back(), 1.5, 1e-9);
    timer->invalidate();
    loop->advance(5.0);
    EXPECT_EQ(firings.size(), 15u);
}

TEST(VirtualRunLoop, InvalidationStopsATimerAndReleasesWhatItHolds) {
    auto loop = VirtualRunLoop::create(0.0);
    auto target = std::make_shared<int>(1);
    std::weak_ptr<int> weakTarget = target;
    int fired = 0;
    auto timer = loop->scheduleTimer(300.0, false, [target, &fired](Timer&) { fired += *target; });
    target.reset();
    EXPECT_FALSE(weakTarget.expired()); // the scheduled timer keeps its target alive
    timer->invalidate();
    EXPECT_TRUE(weakTarget.expired());
    loop->advance(400.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(loop->pendingCount(), 0u);
}

TEST(VirtualRunLoop, TimerMayInvalidateItselfWhileFiring) {
    auto loop = VirtualRunLoop::create(0.0);
    int fired = 0;
    loop->scheduleTimer(1.0, true, [&](Timer& t) {
        if (++fired == 3)
            t.invalidate();
    });
    loop->advance(10.0);
    EXPECT_EQ(fired, 3);
}

TEST(VirtualRunLoop, OneShotTimerReleasesItsActionAfterFiring) {
    auto loop = VirtualRunLoop::create(0.0);
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weakTarget = target;
    auto timer = loop->scheduleTimer(1.0, false, [target](Timer&) { ++*target; });
    target.reset();
    loop->advance(1.0);
    EXPECT_TRUE(weakTarget.expired());
    EXPECT_FALSE(timer->isValid());
}

TEST(VirtualRunLoop, RunUntilWaitsForPostsFromOtherThreads) {
    auto loop = VirtualRunLoop::create();
    std::atomic<bool> posted{false};
    bool ran = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop->post([&] { ran = true; });
        posted = true;
    });
    EXPECT_TRUE(loop->runUntil([&] { return ran; }, 5.0));
    worker.join();
    EXPECT_FALSE(loop->runUntil([] { return false; }, 0.05));
}

TEST(VirtualRunLoop, SerialQueueRunsOnTheLoopInOrder) {
    auto loop = VirtualRunLoop::create();
    auto queue = loop->makeSerialQueue("zelPlayer.assetResourceLoading.drm");
    EXPECT_EQ(queue->label(), "zelPlayer.assetResourceLoading.drm");
    std::vector<int> order;
    queue->async([&] { order.push_back(1); });
    queue->async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(GLibRunLoop, RunsATimerAndACrossThreadPostOnItsThread) {
    auto loop = GLibRunLoop::create();
    std::atomic<int> firings{0};
    std::atomic<bool> postRan{false};
    std::atomic<bool> postOnLoopThread{false};

    auto timer = loop->scheduleTimer(0.01, true, [&](Timer& t) {
        if (++firings == 3)
            t.invalidate();
    });
    std::thread poster([&] {
        loop->post([&] {
            postOnLoopThread = loop->isLoopThread();
            postRan = true;
        });
    });
    poster.join();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((firings < 3 || !postRan) && std::chrono::steady_clock::now() < deadline)
        loop->iterate(true);
    EXPECT_EQ(firings, 3);
    EXPECT_TRUE(postRan);
    EXPECT_TRUE(postOnLoopThread);
    EXPECT_GT(loop->now(), 1.7e9); // wall clock, seconds since 1970
}

TEST(GLibRunLoop, OwnThreadRunsPostsAndStopsCleanly) {
    auto loop = GLibRunLoop::create();
    loop->startThread();
    std::atomic<bool> onLoopThread{false};
    std::atomic<bool> done{false};
    loop->postAfter(0.01, [&] {
        onLoopThread = loop->isLoopThread();
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done);
    EXPECT_TRUE(onLoopThread);
    EXPECT_FALSE(loop->isLoopThread());
    // A timer still scheduled at destruction is released with the loop.
    loop->scheduleTimer(300.0, false, [](Timer&) {});
    loop->stopThread();
}

TEST(GLibRunLoop, SerialQueueRunsInOrderOffTheCallerThread) {
    auto loop = GLibRunLoop::create();
    auto queue = loop->makeSerialQueue("q");
    std::vector<int> order;
    std::atomic<bool> done{false};
    std::thread::id worker;
    for (int i = 0; i < 100; ++i)
        queue->async([&, i] { order.push_back(i); });
    queue->async([&] {
        worker = std::this_thread::get_id();
        done = true;
    });
    queue.reset(); // the queue finishes what it holds before it goes
    ASSERT_TRUE(done);
    EXPECT_NE(worker, std::this_thread::get_id());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

// The lateness probe the media tests rely on: a loop kept from running by work on it shows,
// down to the time it was held.
TEST(LoopLatenessProbe, ALoopHeldByItsOwnWorkShowsLate) {
    auto loop = GLibRunLoop::create();
    RunLoop::setMain(loop);
    {
        zel::test::LoopLatenessProbe probe;
        loop->postAfter(0.05, [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < until)
            loop->iterate(true);
        EXPECT_GT(probe.worst(), 0.12);
        EXPECT_LT(probe.worst(), 1.0);
        EXPECT_GE(zel::test::LoopLatenessProbe::runQueueSeconds(), 0.0);
    }
    RunLoop::setMain(nullptr);
}
