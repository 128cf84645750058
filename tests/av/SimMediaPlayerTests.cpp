/*
 * Plays scripted media on a simulated backend under a hand-stepped clock, so that playback, seeks,
 * stalls and failures can be checked at exact moments. A test describes a stream in a
 * SimMediaScript, which it registers with the backend under a URL before making the asset or
 * passes to readyPlayer. It then moves time with sim.advance, or drains pending work with
 * sim.runUntilIdle, and compares positions, statuses and recorded observable values. A recording
 * begins with the value current at subscription, so each expected sequence counts that first entry
 * too.
 */
#include "zel/platform/NotificationCenter.hpp"
#include "zel/testing/SimMediaFixture.hpp"

#include <cmath>
#include <limits>

namespace zel::test {
namespace {

using namespace platform::av;
using platform::Notification;
using platform::NotificationCenter;

constexpr const char* kVod = "https://media.example/vod.m3u8";
constexpr const char* kLive = "https://media.example/live.m3u8";

// Describes a stream without an end: the item reports a NaN duration, and what can be sought is a
// window behind a moving edge. With the edge at 100 and a window of 30, the seekable range starts
// out as 70 to 100.
SimMediaScript liveScript() {
    SimMediaScript script;
    script.duration = kIndefiniteTime;
    script.liveWindow = 30;
    script.liveSegmentDuration = 2;
    script.liveEdgeAtStart = 100;
    return script;
}

using SimMediaPlayerTest = SimMediaTest;

TEST_F(SimMediaPlayerTest, playerWithoutItemReportsNoItemValues) {
    auto player = makePlayer();
    auto status = record(player->currentItemStatusObservable());
    auto duration = record(player->currentItemDurationObservable());

    EXPECT_EQ(player->status(), PlayerStatus::unknown);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(player->currentTime(), 0.0);
    ASSERT_EQ(status->size(), 1u);
    // An absent optional means there is no item at all. An item that exists but isn't ready yet
    // reports a status of unknown and a NaN duration instead.
    EXPECT_FALSE(status->front().has_value());
    ASSERT_EQ(duration->size(), 1u);
    EXPECT_FALSE(duration->front().has_value());

    // Asking to play without an item is remembered as waiting, not refused, so the control status
    // leaves paused although nothing can move.
    player->play();
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::waitingToPlayAtSpecifiedRate);
}

TEST_F(SimMediaPlayerTest, itemBecomesReadyWithItsScriptedValues) {
    SimMediaScript script;
    script.itemReadyDelay = 0.5;
    backend->script(kVod, script);
    auto player = makePlayer();
    auto item = PlayerItem::create(backend->makeUrlAsset(kVod));
    // Recording before the item is set captures the whole path: no item, then unknown, then ready.
    // Subscribing after replaceCurrentItem would lose the leading nullopt.
    auto statuses = record(player->currentItemStatusObservable());
    player->replaceCurrentItem(item);

    sim.advance(0.4);
    EXPECT_EQ(item->status(), PlayerItemStatus::unknown);
    // NaN compares unequal to itself, so the unknown duration has to be tested with isnan and not
    // with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(item->duration()));
    // This completes the scripted delay, 0.4 + 0.1 = 0.5 seconds, and the status, duration, ranges
    // and buffer flags are all expected to be in place at that moment.
    sim.advance(0.1);
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
    EXPECT_EQ(player->status(), PlayerStatus::readyToPlay);
    EXPECT_EQ(item->duration(), 20.0);
    EXPECT_EQ(item->seekableTimeRanges(), (std::vector<TimeRange>{{0, 20}}));
    EXPECT_TRUE(item->isPlaybackLikelyToKeepUp());
    EXPECT_FALSE(item->isPlaybackBufferEmpty());
    ASSERT_TRUE(item->accessLog().has_value());
    EXPECT_EQ(item->accessLog()->front().observedBitrate, 2'000'000.0);
    EXPECT_EQ(*statuses,
              (std::vector<std::optional<PlayerItemStatus>>{std::nullopt, PlayerItemStatus::unknown,
                                                            PlayerItemStatus::readyToPlay}));
}

TEST_F(SimMediaPlayerTest, positionFollowsTheClockOnlyWhilePlaying) {
    auto player = readyPlayer(kVod);
    auto control = record(player->timeControlStatusObservable());

    sim.advance(2);
    EXPECT_EQ(player->currentTime(), 0.0);
    player->play();
    sim.advance(3.5);
    EXPECT_NEAR(player->currentTime(), 3.5, 1e-9);
    player->pause();
    sim.advance(5);
    EXPECT_NEAR(player->currentTime(), 3.5, 1e-9);
    // A nonzero rate starts playback by itself, without play(). One second at rate 2 adds two
    // seconds of media, so the position goes from 3.5 to 5.5.
    player->setRate(2.0);
    sim.advance(1);
    EXPECT_NEAR(player->currentTime(), 5.5, 1e-9);
    EXPECT_EQ(*control, (std::vector<TimeControlStatus>{
                            TimeControlStatus::paused, TimeControlStatus::playing,
                            TimeControlStatus::paused, TimeControlStatus::playing}));
}

TEST_F(SimMediaPlayerTest, periodicObserverTicksWhilePlayingAndStopsWhenRemoved) {
    auto player = readyPlayer(kVod);
    std::vector<double> ticks;
    auto token = player->addPeriodicTimeObserver(0.1, [&](double t) { ticks.push_back(t); });
    ASSERT_TRUE(token.isValid());

    sim.advance(1);
    EXPECT_TRUE(ticks.empty()) << "no ticks while paused";

    player->play(); // one report as playback starts
    sim.advance(1.0);
    // Eleven reports come from one at the start of playback plus ten at 0.1 second steps across
    // one second.
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_NEAR(ticks.back(), 1.0, 1e-6);

    player->removeTimeObserver(token);
    // Removing the same token twice must be harmless: the count ends at zero and no further ticks
    // arrive.
    player->removeTimeObserver(token);
    sim.advance(1);
    EXPECT_EQ(ticks.size(), 11u);
    EXPECT_EQ(player->timeObserverCount(), 0u);
}

TEST_F(SimMediaPlayerTest, endOfItemPostsTheNotificationThenPauses) {
    auto player = readyPlayer(kVod);
    auto item = player->currentItem();
    std::vector<std::string> events;
    // The observer is bound to this one item, so the end of another item wouldn't add to the
    // events.
    NotificationCenter::defaultCenter().addObserver(
        PlayerItem::kDidPlayToEndTimeNotification, item.get(),
        [&](const Notification&) { events.push_back("end"); });
    // The skip drops the paused value delivered on subscription, leaving only real changes in the
    // shared event list. Because the notification and the status write to the same list, their
    // relative order can be compared.
    auto control = player->timeControlStatusObservable().skip(1).subscribe(
        [&](TimeControlStatus s) { events.push_back(toString(s)); });

    player->play();
    sim.advance(19.9);
    EXPECT_EQ(events, (std::vector<std::string>{"playing"}));
    // Time reaches 20.1, past the 20 second item. The end is announced before the pause, and the
    // position stops at exactly 20.0 instead of overshooting.
    sim.advance(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"playing", "end", "paused"}));
    EXPECT_EQ(player->currentTime(), 20.0);
    EXPECT_EQ(player->rate(), 0.0);
    control->dispose();
}

TEST_F(SimMediaPlayerTest, seeksLandAfterTheScriptedDelayAndClampToTheSeekableRange) {
    SimMediaScript script;
    script.seekDelay = 0.3;
    auto player = readyPlayer(kVod, script);

    struct Case {
        double target;
        double landed;
    };
    // Targets outside the range 0 to 20 are pulled to the nearest end: -3 lands at 0, while 25 and
    // infinity land at 20. A clamped seek still counts as finished.
    for (auto c : {Case{5, 5}, Case{-3, 0}, Case{25, 20},
                   Case{std::numeric_limits<double>::infinity(), 20}}) {
        std::optional<bool> finished;
        player->seek(c.target, [&](bool f) { finished = f; });
        // At 0.2 seconds the completion must still be outstanding; the next 0.1 reaches the
        // scripted 0.3 second delay.
        sim.advance(0.2);
        EXPECT_FALSE(finished.has_value()) << c.target;
        sim.advance(0.1);
        EXPECT_EQ(finished, true) << c.target;
        EXPECT_EQ(player->currentTime(), c.landed) << c.target;
    }
}

TEST_F(SimMediaPlayerTest, aNewerSeekInterruptsThePendingOne) {
    SimMediaScript script;
    script.seekDelay = 1;
    auto player = readyPlayer(kVod, script);
    std::vector<std::pair<int, bool>> done;

    player->seek(4, [&](bool f) { done.emplace_back(1, f); });
    sim.advance(0.5);
    // The second seek starts halfway through the first one's delay and takes its place. The first
    // completion gets false before the second gets true, and the delay runs anew, so the landing
    // at 8 comes 1.5 seconds after the first call.
    player->seek(8, [&](bool f) { done.emplace_back(2, f); });
    sim.advance(1);
    EXPECT_EQ(done, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    EXPECT_EQ(player->currentTime(), 8.0);
}

// A seek that can't be carried out still calls its completion, with false, so a caller waiting for
// it isn't left hanging. The two reasons covered are a player without an item and a target that is
// NaN.
TEST_F(SimMediaPlayerTest, seekThatCannotRunCompletesUnfinished) {
    auto player = makePlayer();
    std::optional<bool> withoutItem;
    player->seek(3, [&](bool f) { withoutItem = f; });
    sim.runUntilIdle();
    EXPECT_EQ(withoutItem, false);

    player = readyPlayer(kVod);
    std::optional<bool> notANumber;
    player->seek(std::nan(""), [&](bool f) { notANumber = f; });
    sim.runUntilIdle();
    EXPECT_EQ(notANumber, false);
}

TEST_F(SimMediaPlayerTest, seekAskedBeforeReadyLandsOnceReady) {
    SimMediaScript script;
    script.itemReadyDelay = 1;
    backend->script(kVod, script);
    auto player = makePlayer();
    player->replaceCurrentItem(PlayerItem::create(backend->makeUrlAsset(kVod)));
    std::optional<bool> finished;
    // The target is held while the item loads. Nothing completes at 0.5 seconds, and at 1 second
    // the item becomes ready and the seek lands at 7.
    player->seek(7, [&](bool f) { finished = f; });
    sim.advance(0.5);
    EXPECT_FALSE(finished.has_value());
    sim.advance(0.5);
    EXPECT_EQ(finished, true);
    EXPECT_EQ(player->currentTime(), 7.0);
}

TEST_F(SimMediaPlayerTest, seekToDateUsesTheProgramDateTime) {
    SimMediaScript script;
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    script.programDateTimeStart = start;
    auto player = readyPlayer(kVod, script);
    std::optional<bool> finished;
    // A date is turned into a position by subtracting the stream's scripted start date, so start
    // plus 12 seconds lands at 12.0.
    player->seekToDate(start + std::chrono::seconds(12), [&](bool f) { finished = f; });
    sim.runUntilIdle();
    EXPECT_EQ(finished, true);
    EXPECT_EQ(player->currentTime(), 12.0);

    // This URL has no script of its own and so no start date to measure from; the seek completes
    // with false.
    auto undated = readyPlayer("https://media.example/undated.m3u8");
    std::optional<bool> undatedFinished;
    undated->seekToDate(start, [&](bool f) { undatedFinished = f; });
    sim.runUntilIdle();
    EXPECT_EQ(undatedFinished, false);
}

TEST_F(SimMediaPlayerTest, stallWaitsForDataWithTheBufferFlags) {
    SimMediaScript script;
    // The stall begins at media position 3.0 and lasts 2.0 seconds of clock time.
    script.stalls = {{3.0, 2.0}};
    auto player = readyPlayer(kVod, script);
    auto item = player->currentItem();
    auto empty = record(item->playbackBufferEmptyObservable());
    auto keepUp = record(item->playbackLikelyToKeepUpObservable());

    player->play();
    // After 3.5 seconds the position is held at 3.0, half a second into the stall. The next 1.5
    // seconds end it at clock time 5.0, and one more second of playback gives position 4.0.
    sim.advance(3.5);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::waitingToPlayAtSpecifiedRate);
    EXPECT_NEAR(player->currentTime(), 3.0, 1e-9);
    sim.advance(1.5);
    EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::playing);
    sim.advance(1);
    EXPECT_NEAR(player->currentTime(), 4.0, 1e-9);
    // The two buffer flags switch in opposite directions and each returns to its first value, with
    // no repeated entries in between.
    EXPECT_EQ(*empty, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(*keepUp, (std::vector<bool>{true, false, true}));
}

// Runs a failure during loading and one during playback through the same checks. Both must leave
// the item failed with the scripted error code and the player paused, even though play() was
// called.
TEST_F(SimMediaPlayerTest, failuresReachTheItemWithTheirCode) {
    struct Case {
        const char* name;
        SimMediaScript script;
        double playFor;
    };
    SimMediaScript onLoad;
    onLoad.itemLoadError = MediaError{MediaErrorCode::failedToParse, "Invalid manifest"};
    SimMediaScript whilePlaying;
    whilePlaying.playbackError =
        MediaError{MediaErrorCode::failedToLoadMediaData, "Segment missing"};
    whilePlaying.playbackErrorAt = 6;
    for (const auto& c : {Case{"load", onLoad, 0}, Case{"playback", whilePlaying, 10}}) {
        // The case name doubles as the last part of the URL, which keeps the two scripts under
        // separate addresses.
        auto player = readyPlayer(std::string("https://media.example/") + c.name, c.script);
        auto item = player->currentItem();
        player->play();
        sim.advance(c.playFor);
        EXPECT_EQ(item->status(), PlayerItemStatus::failed) << c.name;
        ASSERT_TRUE(item->error().has_value()) << c.name;
        const auto& expected =
            c.script.itemLoadError ? *c.script.itemLoadError : *c.script.playbackError;
        EXPECT_EQ(item->error()->code, expected.code) << c.name;
        EXPECT_EQ(player->timeControlStatus(), TimeControlStatus::paused) << c.name;
        // The load failure never moves the position. The playback failure is set at 6, so although
        // the clock runs for 10 seconds the position stays at 6.0.
        EXPECT_NEAR(player->currentTime(), c.playFor ? 6.0 : 0.0, 1e-9) << c.name;
    }
}

TEST_F(SimMediaPlayerTest, liveWindowSlidesAndSeekToInfinityGoesToTheEdge) {
    auto player = readyPlayer(kLive, liveScript());
    auto item = player->currentItem();
    EXPECT_TRUE(std::isnan(item->duration()));
    EXPECT_EQ(item->seekableTimeRanges(), (std::vector<TimeRange>{{70, 30}}));
    EXPECT_EQ(player->currentTime(), 100.0);

    // Four seconds are two whole segments of 2, so the edge moves from 100 to 104 and the window
    // start from 70 to 74, even though the player is paused.
    sim.advance(4);
    EXPECT_EQ(item->seekableTimeRanges(), (std::vector<TimeRange>{{74, 30}}));
    player->seek(80);
    sim.runUntilIdle();
    EXPECT_EQ(player->currentTime(), 80.0);
    // On a live stream infinity means the current edge, 104 by now, and not the edge of 100 seen
    // at the start.
    player->seek(std::numeric_limits<double>::infinity());
    sim.runUntilIdle();
    EXPECT_EQ(player->currentTime(), 104.0);
}

TEST_F(SimMediaPlayerTest, metadataArrivesWhenPlaybackReachesIt) {
    SimMediaScript script;
    script.metadata = {{"TXXX", R"({"ad_key":"a"})", 4.0}, {"TIT2", "cue 2", 8.0}};
    auto player = readyPlayer(kVod, script);
    auto metadata = record(player->currentItem()->timedMetadataObservable());

    player->play();
    sim.advance(3.9);
    EXPECT_EQ(metadata->size(), 1u) << "only the absent start value";
    sim.advance(0.2);
    ASSERT_EQ(metadata->size(), 2u);
    EXPECT_EQ(metadata->back()->front().stringValue, R"({"ad_key":"a"})");
    // The jump passes over the cue at 8.0 without playing through it.
    player->seek(10);
    sim.advance(2);
    EXPECT_EQ(metadata->size(), 2u) << "a cue skipped by a seek is not delivered";
    // Going back to 7 and playing on crosses 8.0 in the ordinary way, so the cue that was skipped
    // before is delivered now.
    player->seek(7);
    sim.advance(1.1);
    ASSERT_EQ(metadata->size(), 3u);
    EXPECT_EQ(metadata->back()->front().key, "TIT2");
}

TEST_F(SimMediaPlayerTest, audioOptionsAreOfferedAndSelected) {
    SimMediaScript script;
    script.audioOptions = {{"audio-en", "English", "English", "en"},
                           {"audio-de", "German", "Deutsch", "de"},
                           {"audio-x", "Commentary", "Commentary", std::nullopt}};
    auto player = readyPlayer(kVod, script);
    auto item = player->currentItem();
    auto group = item->asset()->mediaSelectionGroup(MediaCharacteristic::audible);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(item->asset()->availableMediaCharacteristicsWithMediaSelectionOptions(),
              std::vector<MediaCharacteristic>{MediaCharacteristic::audible});
    EXPECT_EQ(group->options.size(), 3u);
    // Without an explicit choice the first scripted option is the selected one.
    EXPECT_EQ(item->selectedMediaOption(*group), script.audioOptions[0]);

    item->selectMediaOption(group->options[1], *group);
    EXPECT_EQ(item->selectedMediaOption(*group), script.audioOptions[1]);
    // An option that isn't among the group's own must leave the earlier choice of German in place,
    // not clear it.
    item->selectMediaOption(MediaSelectionOption{"elsewhere", "Other", "Other", "fr"}, *group);
    EXPECT_EQ(item->selectedMediaOption(*group), script.audioOptions[1])
        << "an option of no group is ignored";
}

TEST_F(SimMediaPlayerTest, itemStreamsFollowTheCurrentItem) {
    auto player = readyPlayer(kVod);
    auto durations = record(player->currentItemDurationObservable());
    auto firstItem = player->currentItem();

    SimMediaScript shorter;
    shorter.duration = 8;
    backend->script("https://media.example/short.m3u8", shorter);
    player->replaceCurrentItem(
        PlayerItem::create(backend->makeUrlAsset("https://media.example/short.m3u8")));
    sim.runUntilIdle();
    firstItem->setDuration(99); // the old item no longer reaches the stream
    player->replaceCurrentItem(nullptr);

    // The four entries are the first item's 20, the NaN of the unready second item, its 8 once
    // ready, and the absent value after removal. Had the old item's 99 got through, there would be
    // a fifth.
    ASSERT_EQ(durations->size(), 4u);
    EXPECT_EQ(durations->at(0), 20.0);
    EXPECT_TRUE(std::isnan(*durations->at(1)));
    EXPECT_EQ(durations->at(2), 8.0);
    EXPECT_FALSE(durations->at(3).has_value());
}

TEST_F(SimMediaPlayerTest, volumeAndMuteDeliverCurrentValueThenChanges) {
    auto player = makePlayer();
    auto volume = record(player->volumeObservable());
    auto muted = record(player->mutedObservable());
    player->setVolume(0.5f);
    // Setting the same volume again must not produce a second entry.
    player->setVolume(0.5f);
    player->setMuted(true);
    EXPECT_EQ(*volume, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(*muted, (std::vector<bool>{false, true}));
}

TEST_F(SimMediaPlayerTest, releasedPlayerLeavesNothingScheduled) {
    {
        // The inner scope drops the last local reference to a player that is playing a live stream
        // with a time observer still attached. If anything kept rescheduling itself or held the
        // player, the pending count or the backend's list would show it.
        auto player = readyPlayer(kLive, liveScript());
        player->addPeriodicTimeObserver(0.1, [](double) {});
        player->play();
        sim.advance(1);
    }
    sim.advance(5);
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
    EXPECT_TRUE(backend->players().empty());
}

} // namespace
} // namespace zel::test
