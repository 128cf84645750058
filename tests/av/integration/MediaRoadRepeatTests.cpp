// The media road under ordinary use and a bad network, round after round in one process: a
// seek sequence as a viewer's gestures make it, then each fault of a failing origin. CI runs
// one round; ZEL_MEDIA_ROUNDS=50 runs fifty (and prints the figures of each):
//   ZEL_MEDIA_ROUNDS=50 build/ci/tests/zel_av_integration_tests
//       --gtest_filter='MediaRoadRepeatTest.*'
#include "zel/platform/av/GstMediaBackend.hpp"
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
#include <functional>
#include <optional>
#include <vector>

namespace zel::test {
namespace {

using namespace platform::av;
using Clock = std::chrono::steady_clock;

// The watchdog of the faults it names; the backend's own (15 s), which a slow build's or a
// loaded machine's pauses never reach, stays for the faults the proxy names, so that their
// code depends on the fault alone.
constexpr double kWatchdog = 3.0;
// How late the main loop may run at worst: a freeze, not a loaded machine's jitter. The
// figure itself is printed for each round.
constexpr double kLatenessBound = LoopLatenessProbe::kFreezeSeconds;
// Requests the origin sees of one failing URL at most: the proxy's attempts per URL.
constexpr std::size_t kRetryBound = 3;

int rounds() {
    const char* text = std::getenv("ZEL_MEDIA_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : 1;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class MediaRoadRepeatTest : public ::testing::Test {
protected:
    void TearDown() override {
        player.reset();
        origin.reset();
        gst.stop();
    }

    bool waitUntil(const std::function<bool()>& done, double seconds) {
        return gst.waitUntil(done, seconds);
    }
    void runFor(double seconds) {
        gst.waitUntil([] { return false; }, seconds);
    }

    std::shared_ptr<PlayerItem> play(const std::string& path) {
        auto item = PlayerItem::create(gst.backend->makeUrlAsset(origin->url(path)));
        player->replaceCurrentItem(item);
        player->play();
        return item;
    }

    /// Lets the item go and waits until its pipeline and proxy are gone, outside the loop: the
    /// probe starts over afterwards.
    void release(LoopLatenessProbe& probe) {
        player->replaceCurrentItem(nullptr);
        EXPECT_TRUE(GstMediaBackend::waitForTeardowns(10.0)) << "the item did not stop";
        probe.reset();
    }

    GstTestPlatform gst{HlsTestMedia::folder(), GstTestPlatform::silent()};
    std::unique_ptr<FaultInjectingServer> origin =
        std::make_unique<FaultInjectingServer>(HlsTestMedia::folder());
    std::shared_ptr<MediaPlayer> player = gst.backend->makePlayer();
};

// A double tap on the back-seek area, a scrub of the slider two seconds later, then a seek
// every 100 ms for five seconds: every request but the last completes unfinished, the last
// lands where it was asked and playing goes on from there. Each pipeline seek here comes as
// soon as the one before landed, just when the demuxer's streams start their next downloads:
// without the seek gate, hlsdemux2 1.22.0 aborted (download_request_set_uri: in_use), crashed
// in libsoup or stalled in most runs.
TEST_F(MediaRoadRepeatTest, SeekGesturesLandOnTheNewestTarget) {
    double worstLateness = 0;
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoopLatenessProbe probe;
        auto item = play("/alt/master.m3u8");
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 4.0; }, 15))
            << "at " << player->currentTime();
        std::vector<std::optional<bool>> completions;
        auto seek = [&](double target) {
            completions.emplace_back();
            const auto index = completions.size() - 1;
            player->seek(target, [&completions, index](bool finished) {
                ASSERT_FALSE(completions[index].has_value()) << "completed twice";
                completions[index] = finished;
            });
        };
        const double at = player->currentTime();
        seek(std::max(0.0, at - 10.0));
        runFor(0.3);
        seek(std::max(0.0, at - 20.0));
        runFor(2.0);
        for (int step = 0; step < 8; ++step) {
            seek(2.0 + step * 1.5);
            runFor(0.05);
        }
        unsigned next = static_cast<unsigned>(round) * 7919u + 17u;
        double last = 0;
        for (int step = 0; step < 50; ++step) {
            next = next * 1103515245u + 12345u;
            last = 1.0 + (next >> 8) % 1600 / 100.0;
            seek(last);
            runFor(0.1);
        }
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::all_of(completions.begin(), completions.end(),
                                   [](const auto& c) { return c.has_value(); });
            },
            15))
            << "a seek never completed";
        EXPECT_TRUE(*completions.back()) << "the newest seek landed";
        ASSERT_NE(item->status(), PlayerItemStatus::failed) << item->error()->technicalDetail;
        EXPECT_NEAR(player->currentTime(), last, 1.0);
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() > last + 1.0; }, 10))
            << "playing went on from " << last << ", at " << player->currentTime();
        worstLateness = std::max(worstLateness, probe.worst());
        EXPECT_LT(probe.worst(), kLatenessBound);
        std::printf("round %d: seeks %zu, main loop late by %.0f ms at worst\n", round,
                    completions.size(), probe.worst() * 1000);
        release(probe);
    }
    std::printf("seek gestures: %d rounds, main loop late by %.0f ms at worst\n", rounds(),
                worstLateness * 1000);
}

struct RoadFault {
    const char* name;
    const char* stream;
    const char* path;
    Fault fault;
    /// The code that names the failure; 0: the viewer stops during the fault.
    std::int64_t code;
    /// What the viewer does once the item plays (or, for a stall at the start, after a second).
    enum class Then {
        nothing,
        seekBack,
        stop,
        switchAudio,
        switchAudioThenStop
    } then = Then::nothing;
};

const RoadFault kFaults[] = {
    {"ResetMidStream",
     "/vod/index.m3u8",
     "/vod/seg003.ts",
     {MediaFault::reset, 0, 0},
     MediaErrorCode::failedToLoadMediaData},
    {"StalledVideoPlaylistThenBackSeek",
     "/alt/master.m3u8",
     "/alt/video/index.m3u8",
     {MediaFault::stall, 0, 0},
     MediaErrorCode::noLongerPlayable,
     RoadFault::Then::seekBack},
    {"StopDuringStalledVideoPlaylist",
     "/alt/master.m3u8",
     "/alt/video/index.m3u8",
     {MediaFault::stall, 0, 0},
     0,
     RoadFault::Then::stop},
    {"StalledAudioPlaylistAfterSwitch",
     "/alt/master.m3u8",
     "/alt/audio_de/index.m3u8",
     {MediaFault::stall, 0, 0},
     MediaErrorCode::noLongerPlayable,
     RoadFault::Then::switchAudio},
    {"StopDuringStalledAudioPlaylist",
     "/alt/master.m3u8",
     "/alt/audio_de/index.m3u8",
     {MediaFault::stall, 0, 0},
     0,
     RoadFault::Then::switchAudioThenStop},
    {"InternalServerErrorSegment",
     "/vod/index.m3u8",
     "/vod/seg003.ts",
     {MediaFault::status, 500, 0},
     MediaErrorCode::failedToLoadMediaData},
    {"ServiceUnavailableSegment",
     "/vod/index.m3u8",
     "/vod/seg003.ts",
     {MediaFault::status, 503, 0},
     MediaErrorCode::failedToLoadMediaData},
    {"TruncatedMediaPlaylist",
     "/alt/master.m3u8",
     "/alt/video/index.m3u8",
     {MediaFault::truncate, 0, 0},
     MediaErrorCode::failedToLoadMediaData},
    {"TruncatedSegment",
     "/vod/index.m3u8",
     "/vod/seg003.ts",
     {MediaFault::truncate, 0, 0},
     MediaErrorCode::failedToLoadMediaData},
};

// Each fault ends in the error that names it within the watchdog's time (a stop ends the
// item at once), the main loop never waits on it, and the failing URL is asked no more often
// than the retry bound.
TEST_F(MediaRoadRepeatTest, EachFaultEndsInItsErrorWithoutFreezingTheLoop) {
    double worstLateness = 0;
    std::size_t mostRequests = 0;
    for (int round = 0; round < rounds(); ++round) {
        for (const auto& c : kFaults) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + c.name);
            using Then = RoadFault::Then;
            origin = std::make_unique<FaultInjectingServer>(HlsTestMedia::folder());
            origin->inject(c.path, c.fault);
            const bool watchdogNamesIt = c.code != MediaErrorCode::failedToLoadMediaData;
            auto backendOptions = GstTestPlatform::silent();
            if (watchdogNamesIt)
                backendOptions.stallTimeout = kWatchdog;
            player = GstMediaBackend::create(backendOptions)->makePlayer();
            LoopLatenessProbe probe;
            auto item = play(c.stream);
            const auto start = Clock::now();
            // The demuxer reads the other rendition's playlist at the start or at the switch:
            // the stall comes at one or the other.
            if (c.then == Then::switchAudio || c.then == Then::switchAudioThenStop) {
                ASSERT_TRUE(waitUntil(
                    [&] {
                        return player->currentTime() > 1.0 ||
                               item->status() == PlayerItemStatus::failed;
                    },
                    10));
                auto group = item->asset()->mediaSelectionGroup(MediaCharacteristic::audible);
                if (item->status() != PlayerItemStatus::failed && group &&
                    group->options.size() == 2)
                    item->selectMediaOption(group->options[1], *group);
            }
            if (c.then == Then::seekBack) {
                runFor(1.0);
                player->seek(0.0, [](bool) {});
            }
            if (c.then == Then::stop || c.then == Then::switchAudioThenStop) {
                runFor(1.0);
                worstLateness = std::max(worstLateness, probe.worst());
                EXPECT_LT(probe.worst(), kLatenessBound);
                const auto stopping = Clock::now();
                release(probe);
                // The proxy answers what is pending at once; the pipeline's teardown on a loaded
                // machine takes the rest. Bounded by the proxy's own answer bound.
                EXPECT_LT(secondsSince(stopping), 8.0) << "stopping took long";
            } else {
                const double bound =
                    6.0 + (watchdogNamesIt ? kWatchdog : backendOptions.stallTimeout) + 2.0;
                ASSERT_TRUE(
                    waitUntil([&] { return item->status() == PlayerItemStatus::failed; }, bound))
                    << "status " << static_cast<int>(item->status()) << " at "
                    << player->currentTime();
                ASSERT_TRUE(item->error());
                EXPECT_EQ(item->error()->code, c.code) << item->error()->technicalDetail;
                worstLateness = std::max(worstLateness, probe.worst());
                EXPECT_LT(probe.worst(), kLatenessBound);
                std::printf("round %d %s: code %lld after %.1f s, %zu requests, late %.0f ms: %s\n",
                            round, c.name, static_cast<long long>(item->error()->code),
                            secondsSince(start), origin->faultyRequestCount(), probe.worst() * 1000,
                            item->error()->technicalDetail.c_str());
                release(probe);
            }
            mostRequests = std::max(mostRequests, origin->faultyRequestCount());
            EXPECT_LE(origin->faultyRequestCount(), kRetryBound);
            origin.reset();
        }
    }
    std::printf("faults: %d rounds of %zu, main loop late by %.0f ms at worst, a failing URL "
                "asked %zu times at most\n",
                rounds(), std::size(kFaults), worstLateness * 1000, mostRequests);
}

} // namespace
} // namespace zel::test
