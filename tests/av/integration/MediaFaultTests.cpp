#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/testing/FaultInjectingServer.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopLatenessProbe.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zel::test {
namespace {

using namespace platform::av;
using Clock = std::chrono::steady_clock;

// Short, so that a stall the watchdog names ends within seconds; set ZEL_TEST_STALL_TIMEOUT
// to try others.
double stallTimeout() {
    const char* text = std::getenv("ZEL_TEST_STALL_TIMEOUT");
    return text ? std::atof(text) : 3.0;
}

/// Which of the two roads that end a failing item a test takes: the proxy, which names a URL
/// the origin failed for good within about a second, or the watchdog, which names a picture
/// that stopped moving. A fault the proxy names runs with the product's watchdog, which a slow
/// build's or a loaded machine's pauses never reach: the code then depends on the fault alone.
enum class Road { proxy, watchdog };

GstMediaBackend::Options options(bool sync, Road road) {
    auto o = GstTestPlatform::silent();
    o.sync = sync;
    if (road == Road::watchdog)
        o.stallTimeout = stallTimeout();
    return o;
}

struct FaultCase {
    const char* name;
    const char* stream;
    const char* path;
    Fault fault;
    /// The code that names this failure.
    std::int64_t code;
    /// Where playing starts, so that a fault near the end comes soon.
    double startAt = 0.0;
    /// Another code that names it as well, when two checks race to name it first.
    std::int64_t orCode = 0;
    Road road = Road::proxy;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class MediaFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    // The origin goes first: a stalled request holds the demuxer's teardown until its
    // connection ends.
    void TearDown() override {
        originServer.reset();
        gst.stop();
    }

    GstTestPlatform gst{HlsTestMedia::folder(), options(true, GetParam().road)};
    std::unique_ptr<FaultInjectingServer> originServer =
        std::make_unique<FaultInjectingServer>(HlsTestMedia::folder());
    FaultInjectingServer& origin = *originServer;
};

// Segments are 2 s and the demuxer reads ahead; a fault on the fourth segment hits a stream
// that already plays.
TEST_P(MediaFaultTest, EndsInAnErrorWithinTheWatchdogTime) {
    const auto& c = GetParam();
    origin.inject(c.path, c.fault);
    LoopLatenessProbe probe;
    auto player = gst.backend->makePlayer();
    auto item = PlayerItem::create(gst.backend->makeUrlAsset(origin.url(c.stream)));
    player->replaceCurrentItem(item);
    if (c.startAt > 0)
        player->seek(c.startAt, [](bool) {});
    player->play();
    const auto start = Clock::now();
    // Six seconds of media before the fault, then the watchdog's time, then a margin.
    const double bound =
        6.0 +
        (c.road == Road::watchdog ? stallTimeout() : GstMediaBackend::Options{}.stallTimeout) + 4.0;
    ASSERT_TRUE(gst.waitUntil([&] { return item->status() == PlayerItemStatus::failed; }, bound))
        << "status " << static_cast<int>(item->status()) << " at " << player->currentTime()
        << " s, " << origin.faultyRequestCount() << " faulty requests";
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(item->error());
    if (c.orCode == 0 || item->error()->code != c.orCode) {
        EXPECT_EQ(item->error()->code, c.code) << item->error()->technicalDetail;
    }
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::paused);
    // The main loop never waits on the network.
    EXPECT_LT(probe.worst(), LoopLatenessProbe::kFreezeSeconds);
    std::printf("%s: code %lld after %.1f s, %zu faulty requests, main loop late by %.0f ms at "
                "worst: %s\n",
                c.name, static_cast<long long>(item->error()->code), took,
                origin.faultyRequestCount(), probe.worst() * 1000,
                item->error()->technicalDetail.c_str());
    player->replaceCurrentItem(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Faults, MediaFaultTest,
                         ::testing::Values(
                             // The proxy gives up on the URL after its attempts; hlsdemux2 alone
                             // would retry it every 10 ms for ever.
                             FaultCase{"ServiceUnavailableStorm",
                                       "/vod/index.m3u8",
                                       "/vod/seg003.ts",
                                       {MediaFault::status, 503, 0},
                                       MediaErrorCode::failedToLoadMediaData},
                             // The proxy answers the demuxer once the request's time is up, or the
                             // watchdog sees playing stop first.
                             FaultCase{"MidStreamStall",
                                       "/vod/index.m3u8",
                                       "/vod/seg003.ts",
                                       {MediaFault::stall, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData,
                                       0.0,
                                       MediaErrorCode::noLongerPlayable,
                                       Road::watchdog},
                             FaultCase{"TruncatedPlaylist",
                                       "/vod/index.m3u8",
                                       "/vod/index.m3u8",
                                       {MediaFault::truncate, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData},
                             FaultCase{"TruncatedSegment",
                                       "/vod/index.m3u8",
                                       "/vod/seg003.ts",
                                       {MediaFault::truncate, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData},
                             FaultCase{"ResetMidSegment",
                                       "/vod/index.m3u8",
                                       "/vod/seg003.ts",
                                       {MediaFault::reset, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData},
                             FaultCase{"GarbageSegment",
                                       "/vod/index.m3u8",
                                       "/vod/seg003.ts",
                                       {MediaFault::garbage, 0, 0},
                                       MediaErrorCode::fileFailedToParse},
                             // The demuxer takes a failed last segment for the end of the stream.
                             FaultCase{"TruncatedLastSegment",
                                       "/vod/index.m3u8",
                                       "/vod/seg009.ts",
                                       {MediaFault::truncate, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData,
                                       15.0},
                             // A body shorter than its Content-Length never reaches the demuxer,
                             // which would read half a playlist as a live one.
                             FaultCase{"TruncatedMediaPlaylist",
                                       "/alt/master.m3u8",
                                       "/alt/video/index.m3u8",
                                       {MediaFault::truncate, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData},
                             // The proxy tells a playlist that is none; the demuxer would report
                             // failed fragment downloads.
                             FaultCase{"GarbageAudioPlaylist",
                                       "/alt/master.m3u8",
                                       "/alt/audio_en/index.m3u8",
                                       {MediaFault::garbage, 0, 0},
                                       MediaErrorCode::failedToParse},
                             FaultCase{"MasterRedirectLoop",
                                       "/vod/index.m3u8",
                                       "/vod/index.m3u8",
                                       {MediaFault::redirectLoop, 0, 0},
                                       MediaErrorCode::failedToLoadMediaData}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::test

namespace zel::test {
namespace {

// Every connection reset half-way through its segment, from the first segment to the fifth;
// twenty items in a row in one process, as a failing origin would give a player that retries.
TEST(MediaFaultRepeatTest, ResetsMidStreamEndInErrorsAndNeverCrash) {
    GstTestPlatform gst{HlsTestMedia::folder(), options(false, Road::watchdog)};
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        FaultInjectingServer origin{HlsTestMedia::folder()};
        origin.inject("/vod/seg*", {MediaFault::reset, 0, static_cast<std::size_t>(run % 5)});
        auto player = gst.backend->makePlayer();
        auto item = PlayerItem::create(gst.backend->makeUrlAsset(origin.url("/vod/index.m3u8")));
        player->replaceCurrentItem(item);
        player->play();
        ASSERT_TRUE(gst.waitUntil([&] { return item->status() == PlayerItemStatus::failed; },
                                  stallTimeout() + 6.0))
            << "status " << static_cast<int>(item->status()) << " at " << player->currentTime();
        ASSERT_TRUE(item->error());
        EXPECT_TRUE(item->error()->code == MediaErrorCode::failedToLoadMediaData ||
                    item->error()->code == MediaErrorCode::noLongerPlayable)
            << item->error()->code << ": " << item->error()->technicalDetail;
        player->replaceCurrentItem(nullptr);
        player.reset();
        ASSERT_TRUE(GstMediaBackend::waitForTeardowns(10.0));
    }
    gst.stop();
}

} // namespace
} // namespace zel::test

namespace zel::test {
namespace {

// GStreamer 1.22.0's hlsdemux2 crashes (SEGV in its download thread, unlocking the mutex of a
// download request already freed) when a blocking playlist fetch ends before the reply's
// headers came: cancelled by a stop, refused, reset or timed out. The proxy answers every
// request completely before the pipeline stops, and keeps listening until it stopped.
TEST(MediaFaultCrashTest, StoppingDuringAStalledRenditionPlaylistFetch) {
    GstTestPlatform gst{HlsTestMedia::folder(), options(true, Road::watchdog)};
    for (int run = 0; run < 5; ++run) {
        auto origin = std::make_unique<FaultInjectingServer>(HlsTestMedia::folder());
        origin->inject("/alt/audio_en/index.m3u8", {MediaFault::stall, 0, 0});
        auto player = gst.backend->makePlayer();
        auto item = PlayerItem::create(gst.backend->makeUrlAsset(origin->url("/alt/master.m3u8")));
        player->replaceCurrentItem(item);
        player->play();
        ASSERT_TRUE(gst.waitUntil([&] { return item->status() == PlayerItemStatus::failed; },
                                  stallTimeout() + 4.0));
        EXPECT_EQ(item->error()->code, MediaErrorCode::noLongerPlayable);
        player.reset();
        origin.reset();
        ASSERT_TRUE(GstMediaBackend::waitForTeardowns(15.0));
    }
    gst.stop();
}

} // namespace
} // namespace zel::test

namespace zel::test {
namespace {

/// A fault on the segment that starts 10 s in, which the demuxer reads long before the playhead
/// comes there.
struct FaultAheadCase {
    const char* name;
    Fault fault;
    std::int64_t code;
};

void PrintTo(const FaultAheadCase& c, std::ostream* out) {
    *out << c.name;
}

class MediaFaultAheadTest : public ::testing::TestWithParam<FaultAheadCase> {
protected:
    void TearDown() override {
        originServer.reset();
        gst.stop();
    }

    GstTestPlatform gst{HlsTestMedia::folder(), options(true, Road::proxy)};
    std::unique_ptr<FaultInjectingServer> originServer =
        std::make_unique<FaultInjectingServer>(HlsTestMedia::folder());
};

TEST_P(MediaFaultAheadTest, PlaysUpToTheFaultThenEndsInItsCode) {
    const auto& c = GetParam();
    originServer->inject("/vod/seg005.ts", c.fault);
    auto player = gst.backend->makePlayer();
    auto item = PlayerItem::create(gst.backend->makeUrlAsset(originServer->url("/vod/index.m3u8")));
    player->replaceCurrentItem(item);
    player->play();
    double reached = 0.0;
    std::uint64_t frames = 0;
    // Ten seconds of media, then the margin the road to the error takes.
    ASSERT_TRUE(gst.waitUntil(
        [&] {
            if (item->status() != PlayerItemStatus::failed) {
                reached = std::max(reached, player->currentTime());
                frames = std::max(frames, player->videoFrameCount());
            }
            return item->status() == PlayerItemStatus::failed;
        },
        10.0 + 10.0))
        << "status " << static_cast<int>(item->status()) << " at " << player->currentTime();
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->code, c.code) << item->error()->technicalDetail;
    EXPECT_GT(frames, 0u);
    EXPECT_GT(reached, 9.0) << item->error()->technicalDetail;
    std::printf("%s: code %lld at %.2f s, %llu frames: %s\n", c.name,
                static_cast<long long>(item->error()->code), reached,
                static_cast<unsigned long long>(frames), item->error()->technicalDetail.c_str());
    player->replaceCurrentItem(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MediaFaultAheadTest,
    ::testing::Values(
        FaultAheadCase{
            "NotFound", {MediaFault::status, 404, 0}, MediaErrorCode::failedToLoadMediaData},
        FaultAheadCase{
            "ServerError", {MediaFault::status, 500, 0}, MediaErrorCode::failedToLoadMediaData},
        FaultAheadCase{"ServiceUnavailable",
                       {MediaFault::status, 503, 0},
                       MediaErrorCode::failedToLoadMediaData},
        FaultAheadCase{"Reset", {MediaFault::reset, 0, 0}, MediaErrorCode::failedToLoadMediaData},
        FaultAheadCase{
            "Truncated", {MediaFault::truncate, 0, 0}, MediaErrorCode::failedToLoadMediaData},
        FaultAheadCase{"RedirectLoop",
                       {MediaFault::redirectLoop, 0, 0},
                       MediaErrorCode::failedToLoadMediaData},
        FaultAheadCase{"Garbage", {MediaFault::garbage, 0, 0}, MediaErrorCode::fileFailedToParse}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::test
