// The cast channel's commands and how the receiver's reports become stream data and signals.
#include "CastChannelTestSupport.hpp"

#include "zel/session/ZelSeekSequence.hpp"

#include <limits>

using namespace zel;
using namespace zel::platform::cast;
using zel::test::CastChannelTest;

namespace {

// Tests drive both ends: they call the channel, play the receiver's part through tv, and move time
// with sim. What the channel sent is read from tv, what it told its delegate from the recorded
// signals.
class CastCommandsTest : public CastChannelTest {
protected:
    /// A channel whose video the receiver loaded and plays; from here on the receiver
    /// records commands without answering them.
    void playingChannel(bool live = false) {
        // The session must exist before the channel plays, since the load goes to the receiver.
        // The lists are cleared last so that a test sees only what its own steps cause.
        connect();
        provideUrl();
        makeChannel();
        activate(live ? ZelMediaSessionStreamType::livestream : ZelMediaSessionStreamType::vod);
        channel->play();
        sim.runUntilIdle();
        ASSERT_EQ(tv->loads.size(), 1u);
        // With answers off, a command changes nothing on the receiver by itself. Each later status
        // or position is one the test sends, which keeps the expected signals exact.
        tv->script.answersCommands = false;
        tv->commands.clear();
        delegate->signals.clear();
    }
    // An entry is empty when the request named no stream position, as a seek to a date does.
    std::vector<std::optional<double>> seekTargets() const {
        std::vector<std::optional<double>> targets;
        for (const auto& s : tv->seeks)
            targets.push_back(s.interval);
        return targets;
    }
};

TEST_F(CastCommandsTest, CommandsReachTheReceiver) {
    struct Case {
        const char* name;
        bool muted;
        std::function<void(ZelMediaSessionControllerChromeCast&)> command;
        std::vector<std::string> expected;
    };
    // The list holds kinds of commands, not their values, so mute and unmute look alike. Raising
    // the volume while muted also needs a second command to lift the mute, sent after the volume.
    // Volume 0 leaves the mute alone, as there would be nothing to hear.
    const Case cases[] = {
        {"play of the video it plays", false, [](auto& c) { c.play(); }, {"play"}},
        {"pause", false, [](auto& c) { c.pause(); }, {"pause"}},
        {"mute", false, [](auto& c) { c.mute(); }, {"streamMute"}},
        {"unmute", true, [](auto& c) { c.unmute(); }, {"streamMute"}},
        {"volume", false, [](auto& c) { c.changeVolume(0.8f); }, {"streamVolume"}},
        {"volume while muted",
         true,
         [](auto& c) { c.changeVolume(0.8f); },
         {"streamVolume", "streamMute"}},
        {"volume 0 while muted", true, [](auto& c) { c.changeVolume(0); }, {"streamVolume"}},
    };
    playingChannel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel learns the mute flag from the receiver's status, so the status has to arrive
        // before the command runs. Setting the flag in each row keeps the rows independent of
        // their order.
        auto status = *tv->status;
        status.isMuted = c.muted;
        tv->sendStatus(status);
        sim.runUntilIdle();
        tv->commands.clear();
        c.command(*channel);
        sim.runUntilIdle();
        EXPECT_EQ(tv->commands, c.expected);
    }
}

TEST_F(CastCommandsTest, WithoutASessionNothingIsSentButSeeksStillEnd) {
    // There is no connect() here, so commands have no receiver to go to. The duration of 600 comes
    // from the activation, which lets the fraction 0.5 still name a target.
    makeChannel();
    activate(ZelMediaSessionStreamType::vod, 0, 600);
    delegate->signals.clear();
    bool completed = false;
    channel->pause();
    channel->mute();
    channel->seek(0.5, nullptr, [&] { completed = true; });
    // A seek ends by a one-second timer and not by an answer, which is why it also ends without a
    // session.
    sim.advance(1.0);
    EXPECT_TRUE(completed);
    EXPECT_EQ(delegate->signals, (std::vector<std::string>{"seekingDidStart", "seekingDidEnd"}));
}

TEST_F(CastCommandsTest, SeekToAFractionOnDemand) {
    playingChannel();
    position(R"({"type":"vod","currentTime":0,"details":{"duration":600}})");
    delegate->signals.clear();
    std::vector<std::string> order;
    // The completion copies the signals present when it runs. Finding only the start among them
    // proves that the completion comes before seekingDidEnd.
    channel->seek(0.5, nullptr, [&] {
        order.push_back("completion");
        order.insert(order.end(), delegate->signals.begin(), delegate->signals.end());
    });
    // Half of 600 is 300. No time has passed yet, so the request and the start signal must come
    // from within the seek call itself.
    EXPECT_EQ(seekTargets(), std::vector<std::optional<double>>{300.0});
    EXPECT_EQ(delegate->signals, std::vector<std::string>{"seekingDidStart"});
    sim.advance(0.5);
    EXPECT_TRUE(order.empty());
    sim.advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"completion", "seekingDidStart"}));
    EXPECT_EQ(delegate->signals, (std::vector<std::string>{"seekingDidStart", "seekingDidEnd"}));
}

TEST_F(CastCommandsTest, SeeksThatSendNothingStillComplete) {
    // A target 0.5 s away, then an unknown stream type (no session, nothing merged).
    playingChannel();
    // The target is 0.5 * 600 = 300, only half a second from 299.5. That is too close to send, and
    // the delegate hears of no seeking, yet the caller's completion must run.
    position(R"({"type":"vod","currentTime":299.5,"details":{"duration":600}})");
    delegate->signals.clear();
    int completions = 0;
    channel->seek(0.5, nullptr, [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_TRUE(tv->seeks.empty());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(delegate->signals.empty());

    // This channel was never activated, and with the session gone it has no stream type to turn
    // 0.3 into a position. The shared counter going from 1 to 2 shows that its completion ran too.
    auto unknown = ZelMediaSessionControllerChromeCast::create();
    tv->endSession();
    sim.runUntilIdle();
    ASSERT_EQ(unknown->streamData()->streamType(), ZelMediaSessionStreamType::unknown);
    unknown->seek(0.3, ZelSeekSequence::create(), [&] { ++completions; });
    sim.runUntilIdle();
    EXPECT_EQ(completions, 2);
}

TEST_F(CastCommandsTest, SeekTargetsLiveAndRelative) {
    playingChannel(true);
    position(R"({"type":"live","currentTime":250,"details":{"start":100,"end":400}})");
    // On a live stream the fraction spans the window: 100 + 1.0 * 300 = 400, and 0.0 gives its
    // start, 100. The relative seeks below all count from the reported 250, not from these
    // targets, because no answer has moved the position. So -1000 stops at 100, 1000 stops at 400,
    // and -10 gives 240.
    channel->seek(1.0, nullptr, nullptr);
    channel->seek(0.0, nullptr, nullptr);
    // Relative seeks stay within the window.
    channel->seekBy(-1000, nullptr);
    channel->seekBy(1000, nullptr);
    channel->seekBy(-10, nullptr);
    EXPECT_EQ(seekTargets(),
              (std::vector<std::optional<double>>{400.0, 100.0, 100.0, 400.0, 240.0}));

    tv->seeks.clear();
    // The same channel now follows a stream on demand, whose limits are 0 and the duration: 5 - 10
    // is raised to 0, and 5 + 1000 is cut to 600.
    receiverPlaysVideo(false);
    position(R"({"type":"vod","currentTime":5,"details":{"duration":600}})");
    channel->seekBy(-10, nullptr);
    channel->seekBy(1000, nullptr);
    EXPECT_EQ(seekTargets(), (std::vector<std::optional<double>>{0.0, 600.0}));
}

// A media status newer than the last stream-position message (a pause answered at once)
// knows the newer position: a relative seek counts from it.
TEST_F(CastCommandsTest, RelativeSeeksCountFromTheNewestPosition) {
    playingChannel();
    position(R"({"type":"vod","currentTime":100,"details":{"duration":600}})");
    auto paused = *tv->status;
    paused.playerState = MediaPlayerState::paused;
    paused.streamPosition = 160;
    // The status says 160 after the message said 100, so the next step of 5 must land on 165.
    // Counting from the older message would give 105 and throw the viewer back.
    tv->sendStatus(paused);
    sim.runUntilIdle();
    EXPECT_FLOAT_EQ(channel->streamData()->positionSeconds(), 160.0f);
    channel->seekBy(5, nullptr);
    // And a newer stream-position message beats the status before it.
    position(R"({"type":"vod","currentTime":170,"details":{"duration":600}})");
    channel->seekBy(5, nullptr);
    EXPECT_EQ(seekTargets(), (std::vector<std::optional<double>>{165.0, 175.0}));

    // A status of media the channel did not load says nothing of its video.
    tv->seeks.clear();
    auto other = paused;
    // A different id marks the status as that of another video. Its position of 20 must be
    // ignored, which leaves the 170 of the last message.
    other.mediaInformation->metadata->setInteger("id", 7);
    other.streamPosition = 20;
    tv->sendStatus(other);
    sim.runUntilIdle();
    EXPECT_FLOAT_EQ(channel->streamData()->positionSeconds(), 170.0f);
}

TEST_F(CastCommandsTest, SeekToADateSendsTheDateAsCustomData) {
    playingChannel();
    using namespace std::chrono;
    // The time point counts in UTC, so 16:30 appears unchanged in the text and is followed by Z.
    // The interval stays empty, leaving the date as the only target in the request.
    channel->seekToDate(sys_days{year{2026} / 5 / 1} + hours{16} + minutes{30}, nullptr);
    ASSERT_EQ(tv->seeks.size(), 1u);
    EXPECT_FALSE(tv->seeks.front().interval);
    EXPECT_EQ(tv->seeks.front().customData, R"({"date":"2026-05-01T16:30:00Z"})");
}

TEST_F(CastCommandsTest, AScrubPausesOnceAndResumesAtItsEnd) {
    playingChannel();
    position(R"({"type":"vod","currentTime":0,"details":{"duration":600}})");
    delegate->signals.clear();
    auto sequence = ZelSeekSequence::create();
    // Passing the same sequence ties the seeks into one scrub. The first of them sends the pause,
    // and the later ones send only their seek.
    channel->seek(0.1, sequence, nullptr);
    channel->seek(0.2, sequence, nullptr);
    // While the slider is held, the receiver's reports do not move the controls.
    position(R"({"type":"vod","currentTime":90,"details":{"duration":600}})");
    auto paused = *tv->status;
    paused.playerState = MediaPlayerState::paused;
    tv->sendStatus(paused);
    sim.runUntilIdle();
    channel->seek(0.3, sequence, nullptr);
    EXPECT_EQ(tv->commands, (std::vector<std::string>{"pause", "seek", "seek", "seek"}));
    EXPECT_EQ(delegate->signals, std::vector<std::string>{"seekingDidStart"});
    // A single seek would be over after this second. An open sequence holds the end back, however
    // long the slider rests.
    sim.advance(1.0);
    EXPECT_EQ(delegate->signals, std::vector<std::string>{"seekingDidStart"});

    sequence->endSequence();
    EXPECT_EQ(delegate->signals, (std::vector<std::string>{"seekingDidStart", "seekingDidEnd"}));
    // Ending the sequence undoes the pause that the scrub sent. The position is still 0, so the
    // report of 90 was dropped and not kept for later.
    EXPECT_EQ(tv->commands.back(), "play");
    EXPECT_FLOAT_EQ(channel->streamData()->positionSeconds(), 0.0f);
}

TEST_F(CastCommandsTest, OverlappingSeeksEndAfterTheLastOne) {
    playingChannel();
    position(R"({"type":"vod","currentTime":0,"details":{"duration":600}})");
    delegate->signals.clear();
    int completions = 0;
    channel->seek(0.2, nullptr, [&] { ++completions; });
    // The second seek starts at 0.5 s and so is due at 1.5 s, while the first is due at 1.0 s. The
    // next step stops at 1.2 s, between the two.
    sim.advance(0.5);
    channel->seek(0.4, nullptr, [&] { ++completions; });
    sim.advance(0.7);
    // The first request's second is over: its completion ran, the seeking goes on.
    EXPECT_EQ(completions, 1);
    position(R"({"type":"vod","currentTime":240,"details":{"duration":600}})");
    // Outside a scrub a report still updates the stream data during seeking; only the position
    // signal is held back. A scrub, by contrast, keeps the data unchanged as well.
    EXPECT_FLOAT_EQ(channel->streamData()->positionSeconds(), 240.0f);
    EXPECT_TRUE(delegate->only("position").empty());
    sim.advance(0.3);
    EXPECT_EQ(completions, 2);
    // Two overlapping seeks give one start and one end, although each runs its own completion.
    EXPECT_EQ(delegate->only("seeking"),
              (std::vector<std::string>{"seekingDidStart", "seekingDidEnd"}));
    // With the seeking over, the next report reaches the delegate again.
    position(R"({"type":"vod","currentTime":241,"details":{"duration":600}})");
    EXPECT_EQ(delegate->only("position").size(), 1u);
}

// A tap on the slider and a drag right after it: the seeking that the tap began is the drag's
// now, and it ends only when the finger lifts.
TEST_F(CastCommandsTest, AScrubRightAfterASeekEndsOnlyWithTheScrub) {
    playingChannel();
    position(R"({"type":"vod","currentTime":0,"details":{"duration":600}})");
    delegate->signals.clear();
    channel->seek(0.2, nullptr, nullptr);
    sim.advance(0.5);
    auto sequence = ZelSeekSequence::create();
    channel->seek(0.3, sequence, nullptr);
    // The tap's timer would run out at 1.0 s, well within this wait. If it still ended the
    // seeking, the controls would start to move under the finger.
    sim.advance(2.0);
    // The scrub announces its own start although seeking is already under way. A delegate can
    // therefore get two starts before one end and must not count them in pairs.
    EXPECT_EQ(delegate->only("seeking"),
              (std::vector<std::string>{"seekingDidStart", "seekingDidStart"}));
    sequence->endSequence();
    EXPECT_EQ(delegate->only("seeking"),
              (std::vector<std::string>{"seekingDidStart", "seekingDidStart", "seekingDidEnd"}));
}

TEST_F(CastCommandsTest, MediaStatusSteps) {
    struct Case {
        const char* name;
        std::function<std::optional<MediaStatus>(MediaStatus)> status;
        std::vector<std::string> expected;
    };
    // Builds a step that changes only the player state and the idle reason. The other fields come
    // from the base status, so a volume or mute set by an earlier row falls back to the base with
    // the next one.
    auto with = [](MediaPlayerState state,
                   MediaPlayerIdleReason reason = MediaPlayerIdleReason::none) {
        return [state, reason](MediaStatus s) -> std::optional<MediaStatus> {
            s.playerState = state;
            s.idleReason = reason;
            return s;
        };
    };
    // Each row follows the one before it.
    const Case cases[] = {
        {"buffering counts as playing", with(MediaPlayerState::buffering), {"loading"}},
        {"playing again", with(MediaPlayerState::playing), {"loaded"}},
        {"volume",
         [](MediaStatus s) -> std::optional<MediaStatus> {
             s.volume = 0.4f;
             return s;
         },
         {"volume 0.4"}},
        {"muted",
         [](MediaStatus s) -> std::optional<MediaStatus> {
             // The base has volume 1, so 0.4 is repeated here to make the mute flag the only
             // change.
             s.volume = 0.4f;
             s.isMuted = true;
             return s;
         },
         {"muted 0.4"}},
        {"finished",
         with(MediaPlayerState::idle, MediaPlayerIdleReason::finished),
         {"volume 1", "unmuted 1", "pause", "end"}},
        {"finished again", with(MediaPlayerState::idle, MediaPlayerIdleReason::finished), {}},
        {"playing from the start", with(MediaPlayerState::playing), {"play"}},
        {"interrupted",
         with(MediaPlayerState::idle, MediaPlayerIdleReason::interrupted),
         {"pause"}},
        {"loading", with(MediaPlayerState::loading), {"loading", "play"}},
        // No status keeps the stream's volume and mute flag.
        {"none",
         [](MediaStatus) -> std::optional<MediaStatus> { return std::nullopt; },
         {"loaded", "pause"}},
    };
    playingChannel();
    // The current status is delivered once before the table, so that the first row reports nothing
    // but its own change.
    tv->sendStatus(*tv->status);
    sim.runUntilIdle();
    delegate->signals.clear();
    MediaStatus base = *tv->status;
    base.volume = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->signals.clear();
        tv->sendStatus(c.status(base));
        sim.runUntilIdle();
        EXPECT_EQ(delegate->signals, c.expected);
    }
    // The last row sent no status at all, and the volume of the row before it has to survive that.
    EXPECT_FLOAT_EQ(channel->streamData()->volume(), 1.0f);
}

TEST_F(CastCommandsTest, AnEndDuringAScrubIsStillSignalled) {
    playingChannel();
    tv->sendStatus(*tv->status);
    sim.runUntilIdle();
    position(R"({"type":"vod","currentTime":0,"details":{"duration":600}})");
    // The sequence is not ended in this test, so the scrub is still open when the media finishes.
    channel->seek(0.5, ZelSeekSequence::create(), nullptr);
    delegate->signals.clear();
    tv->finishMedia();
    sim.runUntilIdle();
    // The end gets through alone, without the "pause" that comes with it outside a scrub. The
    // playing flag stays true because the scrub holds back play state changes.
    EXPECT_EQ(delegate->signals, std::vector<std::string>{"end"});
    EXPECT_TRUE(channel->streamData()->isVideoPlaying());
}

TEST_F(CastCommandsTest, StreamPositionSteps) {
    playingChannel(true);
    // Live: the window from the message, the offset behind its end, no duration.
    position(R"({"type":"live","currentTime":250,"details":{"start":100,"end":400}})");
    // The position is (250 - 100) / (400 - 100) = 0.5. The range is signalled as start and length,
    // hence 100 and 300, and the offset is 400 - 250 = 150. An item of -1 stands for no duration.
    EXPECT_EQ(delegate->signals,
              (std::vector<std::string>{"item -1", "position 0.5 250", "range 100 300"}));
    EXPECT_FLOAT_EQ(channel->streamData()->livestreamOffset(), 150.0f);

    // A live message without a window: an empty window, the position at the live edge.
    delegate->signals.clear();
    position(R"({"type":"live","currentTime":250})");
    // No item signal comes this time, since the duration is still -1.
    EXPECT_EQ(delegate->signals, (std::vector<std::string>{"position 1 250", "range 0 0"}));

    // On demand with a zero duration at 0: the fraction is 0, not a non-number.
    receiverPlaysVideo(false);
    delegate->signals.clear();
    position(R"({"type":"vod","currentTime":0,"details":{"duration":0}})");
    EXPECT_EQ(delegate->signals, (std::vector<std::string>{"item 0", "position 0 0"}));
}

// A message without a readable position is no news: the position, the duration and the
// controls stay as they were. One with a position but no readable duration moves the position
// and keeps the known duration of the stream on demand.
TEST_F(CastCommandsTest, UnreadablePositionMessagesChangeNothing) {
    playingChannel();
    position(R"({"type":"vod","currentTime":120,"details":{"duration":600}})");
    delegate->signals.clear();
    // The rows cover text that is no JSON object and a position that is out of range, of the wrong
    // type, null or absent. Where a good duration of 900 accompanies a bad position, it must not
    // be taken over either: 120 / 900 would shift the slider.
    const char* unreadable[] = {
        "not json",
        "",
        "[120]",
        R"({"type":"vod","currentTime":1e20,"details":{"duration":"x"}})",
        R"({"type":"vod","currentTime":"130","details":{"duration":900}})",
        R"({"type":"vod","details":{"duration":900}})",
        R"({"type":"live","currentTime":null,"details":{"start":0,"end":10}})",
    };
    for (const char* message : unreadable) {
        SCOPED_TRACE(message);
        position(message);
        EXPECT_TRUE(delegate->signals.empty());
        EXPECT_FLOAT_EQ(channel->streamData()->positionSeconds(), 120.0f);
        EXPECT_FLOAT_EQ(channel->streamData()->duration(), 600.0f);
        EXPECT_FLOAT_EQ(channel->streamData()->positionPercent(), 0.2f);
    }
    position(R"({"type":"vod","currentTime":150,"details":{"duration":"x"}})");
    // The fraction uses the kept duration: 150 / 600 = 0.25. As that duration did not change,
    // there is no item signal.
    EXPECT_EQ(delegate->signals, std::vector<std::string>{"position 0.25 150"});
    EXPECT_FLOAT_EQ(channel->streamData()->duration(), 600.0f);
}

// The cast widgets' channel has no video of its own: it follows whatever the receiver plays,
// from the stream-position messages and from the media status, and a scrub on its controls
// seeks the receiver.
TEST_F(CastCommandsTest, AChannelWithoutAVideoFollowsTheReceiver) {
    connect();
    // Created directly and never activated, so whatever it knows of a stream must come from the
    // receiver. The fixture's own channel is not made here, which leaves this one as the source of
    // the delegate's signals.
    auto widgets = ZelMediaSessionControllerChromeCast::create();
    widgets->setDelegate(delegate);
    receiverPlaysVideo(false, 600);
    EXPECT_FLOAT_EQ(widgets->streamData()->duration(), 600.0f);
    // Exactly one item signal is expected. The later message repeats the duration of 600 and
    // therefore brings only a position.
    EXPECT_EQ(delegate->only("item"), std::vector<std::string>{"item 600"});

    delegate->signals.clear();
    position(R"({"type":"vod","currentTime":120,"details":{"duration":600}})");
    EXPECT_EQ(delegate->signals, std::vector<std::string>{"position 0.2 120"});
    auto status = *tv->status;
    // This position comes by status alone, and the fraction has to follow it: 180 / 600 = 0.3.
    status.streamPosition = 180;
    tv->sendStatus(status);
    sim.runUntilIdle();
    EXPECT_FLOAT_EQ(widgets->streamData()->positionSeconds(), 180.0f);
    EXPECT_FLOAT_EQ(widgets->streamData()->positionPercent(), 0.3f);

    tv->commands.clear();
    auto sequence = ZelSeekSequence::create();
    widgets->seek(0.5, sequence, nullptr);
    // Ended right after its only seek, the scrub still sends the whole row of commands: pause,
    // seek to 0.5 * 600 = 300, then play.
    sequence->endSequence();
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands, (std::vector<std::string>{"pause", "seek", "play"}));
    EXPECT_EQ(seekTargets(), std::vector<std::optional<double>>{300.0});
    widgets->reset();
}

TEST_F(CastCommandsTest, PositionFraction) {
    struct Case {
        const char* name;
        bool live;
        const char* window;
        float position;
        float expected;
    };
    const auto inf = std::numeric_limits<float>::infinity();
    // The fraction is not limited to 0 to 1: 900 / 600 gives 1.5, and (40 - 100) / 300 gives -0.2.
    // A zero duration gives 0 at position 0 but infinity after it, while an empty live window
    // counts as the live edge, 1.
    const Case cases[] = {
        {"vod half", false, R"({"duration":600})", 300, 0.5f},
        {"vod beyond the end", false, R"({"duration":600})", 900, 1.5f},
        {"vod zero duration", false, R"({"duration":0})", 0, 0.0f},
        {"vod zero duration later", false, R"({"duration":0})", 5, inf},
        {"live before the window", true, R"({"start":100,"end":400})", 40, -0.2f},
        {"live empty window", true, R"({"start":100,"end":100})", 40, 1.0f},
    };
    playingChannel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiverPlaysVideo(c.live);
        // The reported time is 0 in each row, so the result depends on the argument and the
        // window, not on where the receiver plays.
        position(std::string(R"({"type":")") + (c.live ? "live" : "vod") +
                 R"(","currentTime":0,"details":)" + c.window + "}");
        // The result is a fraction in spite of the method's name: 1 is the whole stream, not 100.
        EXPECT_FLOAT_EQ(channel->calculatePositionInPercent(c.position), c.expected);
    }
    // No session and nothing merged: the stream type is unknown.
    auto plain = ZelMediaSessionControllerChromeCast::create();
    // Without a stream type there is no window to measure against, and the answer is 0 for a
    // position of 100.
    tv->endSession();
    sim.runUntilIdle();
    EXPECT_EQ(plain->calculatePositionInPercent(100), 0.0f);
}

TEST_F(CastCommandsTest, AudioTrackSelection) {
    playingChannel();
    auto data = ZelMediaSessionStaticStreamData::neutral();
    data->setStreamType(ZelMediaSessionStreamType::vod);
    data->setAudioTracks(std::vector<ZelMediaAudioTrack>{{"main", "de", true, "Deutsch"},
                                                         {"intl", "en", false, "English"}});
    channel->activate(data);
    delegate->signals.clear();

    // The star marks the selected track, and it moves from "main" to "intl". The second call has a
    // known identifier but another language, which matches no track, so none is left selected. Its
    // message is sent all the same.
    channel->selectAudioTrack({"intl", "en", false, "English"});
    channel->selectAudioTrack({"main", "fr", false, "?"});
    sim.runUntilIdle();
    EXPECT_EQ(delegate->signals,
              (std::vector<std::string>{"tracks main/de/Deutsch intl/en/English*",
                                        "tracks main/de/Deutsch intl/en/English"}));
    ASSERT_EQ(tv->messages.size(), 2u);
    // The identifier goes out as "name", and the display name "English" is not part of the
    // message.
    EXPECT_EQ(tv->messages.front(),
              (std::pair<std::string, std::string>{"urn:x-cast:zelpy.audioTrackSelection",
                                                   R"({"language":"en","name":"intl"})"}));

    // Without tracks the list stays empty and the message still goes out.
    channel->streamData()->setAudioTracks(std::nullopt);
    channel->selectAudioTrack({"intl", "en", false, "English"});
    sim.runUntilIdle();
    EXPECT_EQ(delegate->signals.back(), "tracks");
    EXPECT_EQ(tv->messages.size(), 3u);
}

} // namespace
