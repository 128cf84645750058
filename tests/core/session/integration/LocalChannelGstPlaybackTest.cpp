/*
 * Plays a real HLS stream from a loopback server through GStreamer and checks what the local
 * playback channel reports. The asset is refreshed until its URL is valid, then the channel is
 * created from it, loads the item and hands its player to the picture target. From there a
 * recording delegate collects duration, positions and play, pause and end signals. Waiting goes
 * through the test platform with a time limit, since loading and playback run in real time.
 */
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelPlayerPictureTarget.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

// GLib's and GStreamer's own leaks are suppressed by tests/lsan.supp; its frames inside the
// system libraries (no frame pointers) are only seen with the slow unwinder.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

using namespace zel;
using namespace zel::platform::av;

namespace {

// Keeps counts for waiting on a signal and a common list for checking the order in which different
// signals came. The duration stays unset until the item has been initialized.
class Signals : public ZelMediaPlaybackSignalsDelegate {
public:
    std::optional<float> duration;
    int plays = 0, pauses = 0, ends = 0;
    std::vector<float> positions;
    std::vector<std::string> order;

    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>& data) override {
        duration = data->duration();
    }
    void positionDidChangeTo(float, float seconds) override { positions.push_back(seconds); }
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange&) override {}
    void bufferDidChangeTo(float) override {}
    void volumeDidChangeTo(float) override {}
    void mutedDidChangeTo(bool, float) override {}
    void loadingDidChangeTo(bool) override {}
    void didReceivePlaySignal() override { ++plays, order.push_back("play"); }
    void didReceivePauseSignal() override { ++pauses, order.push_back("pause"); }
    void didReceiveItemReachedEndSignal() override { ++ends, order.push_back("end"); }
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel) override {}
};

class Picture : public ZelPlayerPictureTarget {
public:
    std::shared_ptr<MediaPlayer> player;
    void setPlayer(std::shared_ptr<MediaPlayer> p) override { player = std::move(p); }
};

class LocalChannelOverGstreamer : public ::testing::Test {
protected:
    // The order matters: the channel is reset first, then the picture drops its shared reference
    // to the player, then the asset is released. Only after that is the platform beneath them
    // stopped. The checks cover a test that ended before the asset or channel was made.
    void TearDown() override {
        if (channel)
            channel->reset();
        channel.reset();
        picture.reset();
        if (asset)
            asset->release();
        asset.reset();
        gst.stop();
    }

    bool waitUntil(const std::function<bool()>& done, double seconds) {
        return gst.waitUntil(done, seconds);
    }

    // Has to stand before the server reference, which is bound through it; members are initialized
    // in the order of their declaration.
    zel::test::GstTestPlatform gst{zel::test::HlsTestMedia::folder()};
    zel::test::LoopbackServer& server = *gst.server;
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<Picture> picture = std::make_shared<Picture>();
    std::shared_ptr<ZelMediaSessionControllerAVPlayer> channel;
};

} // namespace

TEST_F(LocalChannelOverGstreamer, AServedVodLoadsPlaysAdvancesAndEnds) {
    auto config = ZelPlayerConfig::create(server.url("/vod/index.m3u8"));
    ZelStreamUrlProviderFactory factory;
    asset = ZelURLAsset::create(config, factory);
    asset->refresh();
    ASSERT_TRUE(waitUntil([&] { return asset->state()->value().isValid(); }, 5));

    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // error. An empty inner value therefore means a successful load.
    std::optional<std::optional<ZelError>> loaded;
    auto signals = std::make_shared<Signals>();
    channel = ZelMediaSessionControllerAVPlayer::create(
        asset, picture, {}, nullptr, std::nullopt, true, ZelFeatureConfig{},
        [&](const std::optional<ZelError>& result) { loaded = result; });
    // Set before the wait lets loading go on, so the delegate is in place when the item is
    // initialized.
    channel->setDelegate(signals);
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 15));
    ASSERT_FALSE(*loaded) << (*loaded)->technicalDescription().value_or("");
    EXPECT_EQ(picture->player, channel->player());
    ASSERT_TRUE(signals->duration);
    EXPECT_NEAR(*signals->duration, 20.0f, 0.2f);
    EXPECT_EQ(channel->streamData()->streamType(), ZelMediaSessionStreamType::vod);
    // The stream URL reached the pipeline as one value, DVR window included.
    EXPECT_FALSE(server.requestsTo("GET", "/vod/index.m3u8").empty());
    EXPECT_EQ(server.requestsTo("GET", "/vod/index.m3u8").front().query, "dw=600");

    channel->player()->play();
    ASSERT_TRUE(waitUntil([&] { return signals->plays > 0; }, 10));
    ASSERT_TRUE(waitUntil([&] { return channel->streamData()->positionSeconds() > 1.0f; }, 10));
    ASSERT_GE(signals->positions.size(), 5u);
    // Checked before the seek below, as a jump would say nothing about steady progress.
    EXPECT_TRUE(std::is_sorted(signals->positions.begin(), signals->positions.end()));
    // The percentage is a fraction from 0 to 1: 5 s into the 20 s stream is 0.25.
    EXPECT_NEAR(channel->streamData()->positionPercent(),
                channel->streamData()->positionSeconds() / 20.0f, 0.02f);

    // Leaves about 3 s of the 20 to play, so the end comes well within the limit of 15 s.
    channel->player()->seek(17.0);
    ASSERT_TRUE(waitUntil([&] { return signals->ends > 0; }, 15));
    EXPECT_EQ(signals->order.back(), "end");
    // Reaching the end is reported as a pause directly followed by the end signal.
    EXPECT_EQ(signals->order.at(signals->order.size() - 2), "pause");
    EXPECT_FALSE(channel->streamData()->isVideoPlaying());
}
