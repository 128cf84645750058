/*
 * Plays HLS test media from a loopback server through the GStreamer backend and checks what the
 * player and its item report. The fixture holds the platform, the server and one player; a test
 * loads an item, acts on the player and then waits with a deadline for the state it expects, since
 * results arrive asynchronously. Counters read from PlaybinPipeline show how much work the
 * pipeline was given, mostly as the difference between two readings. One body runs under two
 * backend configurations, and a parameterized suite covers origins that fail.
 */
#include "PlaybinPipeline.hpp"

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

// GLib's and GStreamer's own leaks are suppressed by tests/lsan.supp; its frames inside the
// system libraries (no frame pointers) are only seen with the slow unwinder.
extern "C" const char* __asan_default_options() {
    // The AddressSanitizer runtime looks this function up by its unmangled name at start-up, hence
    // the C linkage. In a build without the sanitizer nothing calls it.
    return "fast_unwind_on_malloc=0";
}

namespace zel::test {
namespace {

using namespace platform::av;
using namespace std::chrono_literals;

// Shared set-up for the playback tests. Members are initialized in declaration order, and both the
// server reference and the player are taken from gst, so gst has to stay declared first.
class GstPlaybackTest : public ::testing::Test {
protected:
    explicit GstPlaybackTest(GstMediaBackend::Options options = GstTestPlatform::silent())
        : gst(HlsTestMedia::folder(), options) {}

    // The fixture's player is released before the platform stops, so that it is not still held
    // while the backend under it shuts down. Items held as locals in a test body are gone by then.
    void TearDown() override {
        player.reset();
        gst.stop();
    }

    // Returns whether the condition came true in time. Tests also pass a condition that stays
    // false, which turns this into a plain wait of the given length; the result is then ignored.
    bool waitUntil(const std::function<bool()>& done, double seconds) {
        return gst.waitUntil(done, seconds);
    }

    // Returns without waiting, so the item's status may still be unknown.
    std::shared_ptr<PlayerItem> load(const std::string& path) {
        auto item = PlayerItem::create(gst.backend->makeUrlAsset(server.url(path)));
        player->replaceCurrentItem(item);
        return item;
    }

    // Waits for the status to leave unknown, not for readyToPlay, so that a failed load ends the
    // wait at once and its detail is printed. The checks are EXPECT because ASSERT needs a
    // function returning void; a caller therefore goes on even with an item that is not ready.
    std::shared_ptr<PlayerItem> loadReady(const std::string& path) {
        auto item = load(path);
        EXPECT_TRUE(waitUntil([&] { return item->status() != PlayerItemStatus::unknown; }, 10));
        EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay)
            << (item->error() ? item->error()->technicalDetail : "");
        return item;
    }

    // True only if the completion ran within ten seconds and reported the seek as finished. The
    // optional tells a completion that has not come yet from one that came with false.
    bool seekAndWait(double target) {
        std::optional<bool> finished;
        player->seek(target, [&](bool f) { finished = f; });
        return waitUntil([&] { return finished.has_value(); }, 10) && *finished;
    }

    // A member of the fixture, so that the tests of this class and of the derived one can run the
    // same body.
    void vodLoadsPlaysAndReportsTime();

    GstTestPlatform gst;
    LoopbackServer& server = *gst.server;
    std::shared_ptr<MediaPlayer> player = gst.backend->makePlayer();
};

// A window shows frames as they come from the sink (RGBA rows a texture takes as they are) and
// asks for one only when the frame count says a newer one is there.
TEST_F(GstPlaybackTest, framesComeAsOpaqueArgbWordsAndTheirCountMovesOnWithPlayback) {
    // Nothing is loaded yet, so the count starts from zero and the later figures belong to this
    // item.
    EXPECT_EQ(player->videoFrameCount(), 0u);
    loadReady("/vod/index.m3u8");
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 1.0; }, 8));
    auto counted = player->videoFrameCount();
    // 25 frames a second for a second at least, the preroll's included.
    EXPECT_GE(counted, 20u);
    auto frame = player->currentVideoFrame();
    ASSERT_TRUE(frame.has_value());
    // Rows without padding: the loop below treats the frame as one array of width times height
    // words, which holds only if the stride is exactly four bytes a pixel.
    EXPECT_EQ(frame->stride, frame->width * 4);
    ASSERT_TRUE(frame->pixels);
    // At 320 by 180, the size this playlist is expected to give, there are 57600 words. A step of
    // 997 samples 58 of them, each three rows down and 37 columns along from the last, so they do
    // not line up in one column.
    std::size_t words = std::size_t(frame->width) * std::size_t(frame->height);
    auto* pixels = reinterpret_cast<const std::uint32_t*>(frame->pixels.get());
    for (std::size_t i = 0; i < words; i += 997)
        ASSERT_EQ(pixels[i] >> 24, 0xffu) << "opaque 0xAARRGGBB words";
    ASSERT_TRUE(waitUntil([&] { return player->videoFrameCount() > counted + 5; }, 3));

    player->pause();
    ASSERT_TRUE(
        waitUntil([&] { return player->timeControlStatus() == TimeControlStatus::paused; }, 2));
    // Lets frames already on their way arrive before the count is noted; otherwise a late one
    // would look like playback going on. At 25 frames a second, the half second that follows would
    // add about twelve if it had not paused.
    waitUntil([] { return false; }, 0.3);
    auto paused = player->videoFrameCount();
    waitUntil([] { return false; }, 0.5);
    EXPECT_EQ(player->videoFrameCount(), paused) << "no frames while paused";
}

/// The road of a GStreamer that needs none of the backend's workarounds, on what plays without
/// them on any version: plain playback with no seek.
class GstPlainRoadTest : public GstPlaybackTest {
protected:
    GstPlainRoadTest() : GstPlaybackTest(withoutWorkarounds()) {}

    // Static because it supplies an argument to the base constructor, when no base object exists
    // yet. It starts from the silent options, so the workarounds are the one setting that differs
    // from the other fixture.
    static GstMediaBackend::Options withoutWorkarounds() {
        auto options = GstTestPlatform::silent();
        options.workarounds = GstMediaBackend::Workarounds::off;
        return options;
    }
};

TEST_F(GstPlaybackTest, vodLoadsPlaysAndReportsTime) {
    vodLoadsPlaysAndReportsTime();
}

TEST_F(GstPlainRoadTest, vodLoadsPlaysAndReportsTime) {
    vodLoadsPlaysAndReportsTime();
}

// An ASSERT in here returns from this function only. Both tests do nothing after the call, so no
// later step runs on a failed state.
void GstPlaybackTest::vodLoadsPlaysAndReportsTime() {
    auto item = loadReady("/vod/index.m3u8");
    EXPECT_EQ(player->status(), PlayerStatus::readyToPlay);
    EXPECT_NEAR(item->duration(), 20.0, 0.1);
    ASSERT_FALSE(item->seekableTimeRanges().empty());
    EXPECT_NEAR(item->seekableTimeRanges().back().end(), 20.0, 0.1);

    // Written by the observer through a reference, which is why the observer is removed below
    // while the vector still exists. One second of playback at a 0.1 s interval gives about ten
    // ticks; five are required, to leave room for a slow machine.
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserver(0.1, [&](double t) { ticks.push_back(t); });
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 1.0; }, 8));
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::playing);
    EXPECT_GE(ticks.size(), 5u);
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    auto frame = player->currentVideoFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 180);
    // The access log may come later than the first second of playback, so it is waited for and not
    // read straight away.
    ASSERT_TRUE(waitUntil([&] { return item->accessLog().has_value(); }, 3));
    EXPECT_GT(item->accessLog()->front().observedBitrate, 0.0);
    player->removeTimeObserver(token);

    player->pause();
    ASSERT_TRUE(
        waitUntil([&] { return player->timeControlStatus() == TimeControlStatus::paused; }, 2));
    // The position is compared with itself half a second later; had the clock gone on, it would
    // differ by about 0.5 and not by at most 0.05.
    const double pausedAt = player->currentTime();
    waitUntil([] { return false; }, 0.5);
    EXPECT_NEAR(player->currentTime(), pausedAt, 0.05);
}

TEST_F(GstPlaybackTest, seeksLandWithinASegmentAndClampAtTheEnd) {
    loadReady("/vod/index.m3u8");
    // The order makes the player seek both ways: back from 12.0 to 3.3, then forward to 16.5. The
    // two-second tolerance accepts a landing elsewhere in the segment.
    for (double target : {12.0, 3.3, 16.5}) {
        ASSERT_TRUE(seekAndWait(target)) << target;
        EXPECT_NEAR(player->currentTime(), target, 2.0) << target;
    }
    // Past the end: lands just before it instead of wedging the demuxer.
    ASSERT_TRUE(seekAndWait(25.0));
    EXPECT_NEAR(player->currentTime(), 19.9, 2.0);
    ASSERT_TRUE(seekAndWait(4.0)) << "seeking still works after a seek past the end";
}

TEST_F(GstPlaybackTest, endOfItemIsNotifiedAndPauses) {
    auto item = loadReady("/vod/index.m3u8");
    bool ended = false;
    // Registered for this item's pointer, and before playback starts, so that the notification
    // cannot come before there is an observer.
    platform::NotificationCenter::defaultCenter().addObserver(
        PlayerItem::kDidPlayToEndTimeNotification, item.get(),
        [&](const platform::Notification&) { ended = true; });
    // Leaves about a second and a half of the 20 s item to play, well inside the eight-second
    // wait.
    ASSERT_TRUE(seekAndWait(18.5));
    player->play();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 8));
    EXPECT_EQ(player->rate(), 0.0);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::paused);
    EXPECT_NEAR(player->currentTime(), 20.0, 0.2);
}

TEST_F(GstPlaybackTest, volumeAndMuteKeepPlaying) {
    loadReady("/vod/index.m3u8");
    player->play();
    player->setVolume(0.25f);
    player->setMuted(true);
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 0.5; }, 8));
    // Muting must leave the volume setting as it was. 0.25 is exact in binary floating point, so
    // plain equality is enough.
    EXPECT_EQ(player->volume(), 0.25f);
    EXPECT_TRUE(player->isMuted());
    player->setMuted(false);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::playing);
}

TEST_F(GstPlaybackTest, alternateAudioRenditionsAreOfferedAndSwitched) {
    auto item = loadReady("/alt/master.m3u8");
    auto group = item->asset()->mediaSelectionGroup(MediaCharacteristic::audible);
    ASSERT_TRUE(group.has_value());
    ASSERT_EQ(group->options.size(), 2u);
    EXPECT_EQ(group->options[0].languageCode, "en");
    EXPECT_EQ(group->options[0].displayName, "English");
    EXPECT_EQ(group->options[1].languageCode, "de");
    // The first option is selected before anyone chooses, so the later switch to the second is a
    // real change.
    EXPECT_EQ(item->selectedMediaOption(*group), group->options[0]);

    player->play();
    // The switch is made just after play and is not expected to show at once; the selection is
    // polled until it reads back as the new option.
    item->selectMediaOption(group->options[1], *group);
    ASSERT_TRUE(
        waitUntil([&] { return item->selectedMediaOption(*group) == group->options[1]; }, 5));
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 1.0; }, 8)) << "video kept playing";
}

// The demuxer may not know how much it holds ahead: a loaded range, when there is one, must still
// lie within the item, never run out to the end of time.
TEST_F(GstPlaybackTest, loadedRangesStayWithinTheItem) {
    for (const char* path : {"/vod/index.m3u8", "/alt/master.m3u8"}) {
        SCOPED_TRACE(path);
        auto item = loadReady(path);
        // Collects the ranges of every update, not just the last, so a bad value that is soon
        // replaced is still caught.
        std::vector<TimeRange> seen;
        auto subscription =
            item->loadedTimeRangesObservable().subscribe([&](const std::vector<TimeRange>& ranges) {
                seen.insert(seen.end(), ranges.begin(), ranges.end());
            });
        player->play();
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 1.0; }, 8));
        // All three start at zero, so the checks pass when no range was ever reported. A range
        // starting at -1 would pull lowest to -1 and fail; one running out to the end of time
        // would push furthest past the duration.
        double lowest = 0, shortest = 0, furthest = 0;
        for (const auto& range : seen) {
            lowest = std::min(lowest, range.start);
            shortest = std::min(shortest, range.duration);
            furthest = std::max(furthest, range.end());
        }
        EXPECT_GE(lowest, 0.0);
        EXPECT_GE(shortest, 0.0);
        EXPECT_LE(furthest, item->duration() + 0.5);
        // The callback writes to seen, which goes out of scope with this round of the loop, so the
        // subscription ends first.
        subscription->dispose();
        player->pause();
    }
}

TEST_F(GstPlaybackTest, liveWindowSlides) {
    const auto start = std::chrono::steady_clock::now();
    server.handle("GET", "/live/index.m3u8", [start](const RecordedRequest&) {
        // The first number goes up by one every two seconds: a request 5 s after the start gives
        // 2.5, cut to 2. The playlist thus moves on by the clock, however often it is fetched.
        const int first = static_cast<int>(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2.0);
        return ScriptedReply::withStatus(200, HlsTestMedia::livePlaylist(first, 4),
                                         {{"Content-Type", "application/vnd.apple.mpegurl"}});
    });
    auto item = loadReady("/live/index.m3u8");
    EXPECT_TRUE(std::isnan(item->duration()));
    player->play();
    ASSERT_TRUE(waitUntil([&] { return !item->seekableTimeRanges().empty(); }, 5));
    // A copy of the window as first seen, kept as the fixed mark for both the slide and the
    // live-edge check.
    const auto first = item->seekableTimeRanges().back();
    ASSERT_TRUE(
        waitUntil([&] { return item->seekableTimeRanges().back().start > first.start + 1.0; }, 8))
        << "window stayed at " << first.start;
    // An infinite target stands for the live edge, whose position keeps moving and which the
    // caller need not know.
    ASSERT_TRUE(seekAndWait(INFINITY)) << "go to the live edge";
    EXPECT_GT(player->currentTime(), first.end() - 0.5);
}

// A scrub fires many seeks: each new request supersedes the one before (it completes
// unfinished), the pipeline gets one flushing seek at a time, and the newest target wins.
TEST_F(GstPlaybackTest, seekRequestsWhileOneRunsCoalesceIntoTheNewest) {
    loadReady("/vod/index.m3u8");
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 0.5; }, 8));
    // The counter is static and includes seeks sent before this point, so only the difference says
    // anything about the scrub.
    const long sentBefore = PlaybinPipeline::seeksSent();
    std::vector<std::optional<bool>> completions(12);
    // Twelve requests with targets from 2.0 to 13.0, made in one go without waiting for any to
    // land.
    for (std::size_t i = 0; i < completions.size(); ++i)
        player->seek(2.0 + i, [&completions, i](bool finished) { completions[i] = finished; });
    ASSERT_TRUE(waitUntil([&] { return completions.back().has_value(); }, 10));
    // An empty optional is not equal to false, so a request whose completion was never called
    // fails here just like one that reported success.
    for (std::size_t i = 0; i + 1 < completions.size(); ++i)
        EXPECT_EQ(completions[i], false) << "request " << i;
    EXPECT_EQ(completions.back(), true);
    EXPECT_NEAR(player->currentTime(), 13.0, 0.5);
    // The first request's seek, then the newest once it landed.
    EXPECT_LE(PlaybinPipeline::seeksSent() - sentBefore, 2);
    EXPECT_EQ(PlaybinPipeline::mostSeeksAtOnce(), 1);
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 13.5; }, 5)) << "plays on";
}

// The backend refreshes what it tells of the item four times a second. An on-demand item's
// duration and seekable range are fixed once known; a live one has no duration and a sliding
// window, and is asked each time.
TEST_F(GstPlaybackTest, aKnownDurationIsNotAskedAgainWhileAnUnknownOneIs) {
    server.handle("GET", "/live/index.m3u8", [](const RecordedRequest&) {
        return ScriptedReply::withStatus(200, HlsTestMedia::livePlaylist(0, 4),
                                         {{"Content-Type", "application/vnd.apple.mpegurl"}});
    });
    struct Case {
        const char* path;
        bool live;
    } cases[] = {{"/vod/index.m3u8", false}, {"/live/index.m3u8", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto item = loadReady(c.path);
        player->play();
        // Playback is under way before the first reading, so queries made while loading are not
        // counted.
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 0.1; }, 8));
        const long before = PlaybinPipeline::durationAndSeekingQueries();
        // At four refreshes a second, 1.2 s covers four or five of them; asking for three leaves
        // some slack.
        waitUntil([] { return false; }, 1.2);
        const long asked = PlaybinPipeline::durationAndSeekingQueries() - before;
        if (c.live) {
            EXPECT_GE(asked, 3) << "asked at every refresh";
            EXPECT_TRUE(std::isnan(item->duration()));
        } else {
            EXPECT_EQ(asked, 0);
            EXPECT_NEAR(item->duration(), 20.0, 0.1);
            ASSERT_FALSE(item->seekableTimeRanges().empty());
            EXPECT_NEAR(item->seekableTimeRanges().back().end(), 20.0, 0.1);
        }
        player->replaceCurrentItem(nullptr);
    }
}

struct ErrorCase {
    const char* name;
    std::function<void(LoopbackServer&)> serve;
    std::int64_t code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Test output then shows the case's name instead of the object's raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

// The base fixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GstErrorTest : public GstPlaybackTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(GstErrorTest, isReportedAsAnItemFailure) {
    // The server is set up before the item is loaded, so that the first request already meets the
    // failure. Plain load is used because loadReady would report the expected failure as an error.
    GetParam().serve(server);
    auto item = load("/broken/index.m3u8");
    player->play();
    ASSERT_TRUE(waitUntil([&] { return item->status() == PlayerItemStatus::failed; }, 15));
    ASSERT_TRUE(item->error().has_value());
    EXPECT_EQ(item->error()->code, GetParam().code) << item->error()->technicalDetail;
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::paused);
}

// The last argument turns each name into part of the test's name, so names must be unique and made
// of letters and digits. The missing playlist case registers nothing for the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, GstErrorTest,
    ::testing::Values(
        ErrorCase{"missingPlaylist", [](LoopbackServer&) {}, MediaErrorCode::failedToLoadMediaData},
        ErrorCase{"malformedPlaylist",
                  [](LoopbackServer& s) {
                      s.reply("GET", "/broken/index.m3u8", 200,
                              "#EXTM3U\nthis is no playlist at all\n",
                              {{"Content-Type", "application/vnd.apple.mpegurl"}});
                  },
                  // Not recognised as HLS at all. Text the HLS type finder accepts but whose
                  // tags are broken ("#EXT-X-TARGETDURATION:oops") crashes adaptivedemux2 in
                  // GStreamer 1.22 on its download thread, which no caller can guard against.
                  MediaErrorCode::fileFormatNotRecognized},
        ErrorCase{"connectionClosed",
                  [](LoopbackServer& s) { s.resetConnection("GET", "/broken/index.m3u8"); },
                  MediaErrorCode::failedToLoadMediaData}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::test
