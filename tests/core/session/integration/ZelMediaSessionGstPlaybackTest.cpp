/*
 * Drives one media session over a real GStreamer pipeline and a local HLS stream with two audio
 * tracks. The fixture owns the platform, layers, asset and session and takes them down in a fixed
 * order, while the observer collects track lists and counts volume changes. The test is one
 * continuous run: each step starts from the state and position that the previous step left, so the
 * order of the steps matters. Results are awaited with time limits because the pipeline settles
 * asynchronously.
 */
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

using namespace zel;
using namespace zel::platform::av;

namespace {

class Observer : public ZelMediaSessionObserver {
public:
    // Keeps every reported list, newest last, so back() is the current view of the tracks.
    std::vector<std::vector<ZelMediaAudioTrack>> tracks;
    int volumeChanges = 0;
    void availableAudioTracks(ZelMediaSession&, const std::vector<ZelMediaAudioTrack>& t) override {
        tracks.push_back(t);
    }
    void volumeChanged(ZelMediaSession&) override { ++volumeChanges; }
};

class MediaSessionOverGstreamer : public ::testing::Test {
protected:
    void SetUp() override { layerManager = ZelLayerManager::create(); }

    void TearDown() override {
        // The session is still null if the test stopped before creating it.
        if (session)
            session->close();
        session.reset();
        layerManager->release();
        layerManager.reset();
        asset.reset();
        gst.stop();
    }

    bool waitUntil(const std::function<bool()>& done, double seconds) {
        return gst.waitUntil(done, seconds);
    }
    // The name alone is compared when no playing state is given. With one, the session must also
    // be active and in exactly that sub-state.
    bool inState(const char* name, std::optional<ZelMediaSessionPlayingState> playing = {}) {
        const auto state = session->state();
        if (!state || std::string(toString(*state)) != name)
            return false;
        return !playing || (state->asActive() && state->asActive()->state == *playing);
    }
    float position() const { return session->streamData()->positionSeconds(); }

    zel::test::GstTestPlatform gst{zel::test::HlsTestMedia::folder()};
    // Bound to the server inside gst, so gst has to stay declared above it.
    zel::test::LoopbackServer& server = *gst.server;
    std::shared_ptr<ZelLayerManager> layerManager;
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<ZelMediaSession> session;
};

} // namespace

TEST_F(MediaSessionOverGstreamer, PausesSeeksResumesMutesAndSwitchesTheAudioTrack) {
    auto config = ZelPlayerConfig::create(server.url("/alt/master.m3u8"));
    ZelStreamUrlProviderFactory urls;
    asset = ZelURLAsset::create(config, urls);
    asset->refresh();
    ASSERT_TRUE(waitUntil([&] { return asset->state()->value().isValid(); }, 5));

    ZelAdvertisementProviderFactory ads;
    ZelDRMProviderFactory drm;
    ZelAnalyticsFactory analytics;
    session =
        ZelMediaSession::create(asset, config, ads, drm, analytics, layerManager, std::nullopt);
    auto observer = std::make_shared<Observer>();
    session->add(observer);
    session->initialize();
    // Waits for any state other than initializing, so a failed start shows up at once in the next
    // assertion with its state name, not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return !inState("initializing"); }, 15));
    ASSERT_TRUE(inState("active", ZelMediaSessionPlayingState::initializing))
        << toString(*session->state());
    ASSERT_TRUE(waitUntil([&] { return !observer->tracks.empty(); }, 5));
    // Checked before indexing, as the steps below use tracks 0 and 1.
    ASSERT_EQ(observer->tracks.back().size(), 2u);
    EXPECT_EQ(observer->tracks.back()[0].language, "en");
    EXPECT_TRUE(observer->tracks.back()[0].isSelected);
    EXPECT_EQ(observer->tracks.back()[1].language, "de");

    session->play();
    ASSERT_TRUE(
        waitUntil([&] { return inState("active", ZelMediaSessionPlayingState::playing); }, 10));
    // Passing one second proves that media is really moving, beyond the state having changed.
    ASSERT_TRUE(waitUntil([&] { return position() > 1.0f; }, 10));

    session->pause();
    ASSERT_TRUE(
        waitUntil([&] { return inState("active", ZelMediaSessionPlayingState::paused); }, 5));
    // The seek follows the pause at once, while the pipeline is still settling.
    const float pausedAt = position();

    bool sought = false;
    session->seekBy(5.0, [&] { sought = true; });
    ASSERT_TRUE(waitUntil([&] { return sought; }, 10));
    // From a pause at 1.2 the seek must land between 5.6 and 6.8. The tolerance allows for a seek
    // that is not exact to the frame.
    EXPECT_NEAR(position(), pausedAt + 5.0f, 0.6f);
    EXPECT_TRUE(inState("active", ZelMediaSessionPlayingState::paused));

    session->play();
    ASSERT_TRUE(
        waitUntil([&] { return inState("active", ZelMediaSessionPlayingState::playing); }, 10));
    // The seek accounts for 5 of these 6 seconds, so about one second must have played after the
    // resume.
    ASSERT_TRUE(waitUntil([&] { return position() > pausedAt + 6.0f; }, 10));

    // Taken as a baseline, since start-up may already have reported volume changes.
    const int volumeChanges = observer->volumeChanges;
    session->mute();
    ASSERT_TRUE(waitUntil([&] { return session->streamData()->isMuted(); }, 5));
    // Setting a volume while muted must also lift the mute; both are awaited together. The value
    // 0.5 is exact in binary, so the equality test is sound.
    session->changeVolume(0.5f);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto data = session->streamData();
            return !data->isMuted() && data->volume() == 0.5f;
        },
        5));
    // At least three more reports are expected across the mute, the unmute and the new level.
    EXPECT_GE(observer->volumeChanges, volumeChanges + 3);

    // A copy, independent of the list that later reports append to.
    const auto german = observer->tracks.back()[1];
    session->selectAudioTrack(german);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The switch shows up as a new report in which the selection has moved from the first
            // track to the second, never both.
            const auto& last = observer->tracks.back();
            return last.size() == 2 && last[1].isSelected && !last[0].isSelected;
        },
        5));
    ASSERT_TRUE(session->streamData()->audioTracks());
    EXPECT_TRUE(session->streamData()->audioTracks()->at(1).isSelected);
    const float switchedAt = position();
    ASSERT_TRUE(waitUntil([&] { return position() > switchedAt + 1.0f; }, 10))
        << "playback went on after the switch";
}
