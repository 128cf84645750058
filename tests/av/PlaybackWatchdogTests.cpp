/*
 * Runs the playback watchdog on a virtual clock, so seconds of frozen playback pass instantly. The
 * watchdog asks the fixture's probe whether progress is expected and where the position is, and
 * reports a stall by appending the idle time to `fired`. Tests change the probe, advance the loop
 * and look at what was recorded.
 */
#include "zel/platform/av/PlaybackWatchdog.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zel::test {
namespace {

using platform::VirtualRunLoop;
using platform::av::PlaybackWatchdog;

class PlaybackWatchdogTest : public ::testing::Test {
public:
    void SetUp() override { platform::RunLoop::setMain(loop); }
    void TearDown() override {
        // The watchdog goes first, while the main loop it runs on is still installed.
        watchdog.reset();
        platform::RunLoop::setMain(nullptr);
    }

    // The probe is read through the fixture on each call, so later changes to it are seen. Calling
    // this again replaces the previous watchdog.
    void watch(double timeout) {
        watchdog = std::make_unique<PlaybackWatchdog>(
            timeout, [this] { return probe; }, [this](double idle) { fired.push_back(idle); });
    }

    std::shared_ptr<VirtualRunLoop> loop = VirtualRunLoop::create(1000.0);
    PlaybackWatchdog::Probe probe{true, 0.0};
    std::vector<double> fired;
    std::unique_ptr<PlaybackWatchdog> watchdog;
};

TEST_F(PlaybackWatchdogTest, AFrozenPositionWhilePlayingFiresOnceAfterTheTimeout) {
    watch(3.0);
    probe.position = 4.0;
    loop->advance(2.9);
    EXPECT_TRUE(fired.empty());
    loop->advance(0.5);
    ASSERT_EQ(fired.size(), 1u);
    // The upper limit leaves half a second for the gap between reaching the timeout and noticing
    // it.
    EXPECT_GE(fired.front(), 3.0);
    EXPECT_LT(fired.front(), 3.5);
    loop->advance(30);
    EXPECT_EQ(fired.size(), 1u) << "a watchdog fires once";
}

TEST_F(PlaybackWatchdogTest, ProgressPauseAndRestartEachStartTheTimeOver) {
    struct Case {
        const char* what;
        std::function<void(PlaybackWatchdogTest&)> atTwoSeconds;
    };
    const std::vector<Case> cases = {
        {"the position moved", [](PlaybackWatchdogTest& t) { t.probe.position += 0.5; }},
        {"a pause in between",
         [](PlaybackWatchdogTest& t) {
             t.probe.expectingProgress = false;
             // The pause outlasts the 3 s timeout, so counting paused time would fire here. The
             // loop must run meanwhile for the watchdog to see the pause.
             t.loop->advance(10);
             t.probe.expectingProgress = true;
         }},
        {"a restart (a seek)", [](PlaybackWatchdogTest& t) { t.watchdog->restart(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        probe = {true, 1.0};
        watch(3.0);
        loop->advance(2.0);
        c.atTwoSeconds(*this);
        // By now 4.5 s have passed since the start, enough to fire had the time not started over,
        // but only 2.5 s since the event. The next second makes it 3.5 s.
        loop->advance(2.5);
        EXPECT_TRUE(fired.empty()) << "fired " << fired.size() << " times";
        loop->advance(1.0);
        EXPECT_EQ(fired.size(), 1u) << "still frozen 3 s after the new start";
    }
}

TEST_F(PlaybackWatchdogTest, APausedPlayerNeverFires) {
    probe.expectingProgress = false;
    watch(2.0);
    loop->advance(60);
    EXPECT_TRUE(fired.empty());
}

TEST_F(PlaybackWatchdogTest, TheStallHandlerMayDestroyTheWatchdog) {
    // The handler destroys the watchdog that is calling it, so the watchdog must not touch its own
    // members after the call.
    watchdog = std::make_unique<PlaybackWatchdog>(
        1.0, [this] { return probe; }, [this](double) { watchdog.reset(); });
    loop->advance(2.0);
    EXPECT_EQ(watchdog, nullptr);
    // Would run a timer the destroyed watchdog had left behind.
    loop->advance(2.0);
}

TEST_F(PlaybackWatchdogTest, ANonPositiveTimeoutMeansTheDefault) {
    watch(0.0);
    loop->advance(PlaybackWatchdog::kDefaultTimeoutSeconds - 1);
    EXPECT_TRUE(fired.empty());
    // Half a second past the default in total, again leaving room for the stall to be noticed.
    loop->advance(1.5);
    EXPECT_EQ(fired.size(), 1u);
}

} // namespace
} // namespace zel::test
