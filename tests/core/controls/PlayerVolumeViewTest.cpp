/*
 * Drives a volume view through a simulated audio session and a simulated clock to check what it
 * shows and when it fades.
 */
#include "zel/controls/PlayerVolumeView.hpp"

#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform;

namespace {

class PlayerVolumeViewTest : public ::testing::Test {
protected:
    // The shared session outlives a test, so it is cleared here to keep the simulated one from
    // reaching the next.
    ~PlayerVolumeViewTest() override { av::AudioSession::setShared(nullptr); }
    zel::test::SimPlatform sim;
};

} // namespace

TEST_F(PlayerVolumeViewTest, VolumeIndicatorShowsAndFadesTwoAndAHalfSecondsAfterTheLastChange) {
    auto audio = std::make_shared<av::SimAudioSession>();
    av::AudioSession::setShared(audio);
    auto view = PlayerVolumeView::create({0, 0, 200, 20});
    EXPECT_EQ(view->icon()->alpha(), 0);
    audio->simulateOutputVolume(0.7f);
    sim.advance(0.4);
    EXPECT_EQ(view->icon()->alpha(), 1);
    EXPECT_NEAR(view->progressView()->progress(), 0.7, 1e-6);
    ASSERT_TRUE(view->icon()->image());
    EXPECT_EQ(view->icon()->image()->name(), "Volume");
    // This brings the clock to 2.4 s, just before the first wait of 2.5 s ends. The change
    // restarts the wait, so the fade is due at 4.9 s: still visible at 4.8 s, gone by 5.3 s.
    sim.advance(2.0);
    audio->simulateOutputVolume(0.0f);
    EXPECT_EQ(view->icon()->image() ? view->icon()->image()->name() : "", "Mute");
    sim.advance(2.4);
    EXPECT_EQ(view->progressView()->alpha(), 1) << "the second change restarted the wait";
    sim.advance(0.5);
    EXPECT_EQ(view->progressView()->alpha(), 0);
    view->reset();
    EXPECT_FALSE(view->fadingTimerVolume());
}
