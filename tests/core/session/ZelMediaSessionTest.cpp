/*
 * Exercises a media session from its first state to its release, against a simulated loop, player,
 * audio route and HTTP server. Config, media script, ad factory and cast maker are put in place
 * first; start then builds the session, and commands or player signals drive it. Simulated time
 * passes only through advance, while runUntilIdle drains work that is already due, so a test can
 * stop between two steps and look. Results are read from the state text, the recorded observer
 * events, the player's rate and the logs. A test that starts again in the same body closes the
 * earlier session first.
 */
#include "zel/session/ZelMediaSession.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/testing/component/SessionTestSupport.hpp"
#include "zel/testing/component/ZelMediaSessionTestPeer.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace zel;
using namespace zel::platform::av;
using namespace zel::test;

namespace {
// Does nothing when tracking starts or stops, because the test needs only the number of instances
// built. The type string is the key that config entries are matched against.
struct CountingAnalytics : ZelAnalytics {
    static constexpr std::string_view type = "counter";
    explicit CountingAnalytics(const ZelAnalyticsConfig&) {}
    void startTracking(std::shared_ptr<MediaPlayer>) override {}
    void stopTracking() override {}
};

} // namespace

TEST_F(SessionTest, InitialisationGoesThroughItsStatesAndHandsThePictureOver) {
    // With false as second argument, start leaves the session uninitialised, so the state before
    // initialize can be checked. Leaving out the flags also initialises the session and drains the
    // loop.
    start({}, false);
    EXPECT_EQ(state(), "readyToInitialize");
    EXPECT_TRUE(session->sessionControllers().empty());
    EXPECT_TRUE(session->advertisementProvider());
    EXPECT_FALSE(ZelMediaSessionTestPeer::drmProvider(*session));
    EXPECT_FALSE(ZelMediaSessionTestPeer::analytics(*session));
    session->initialize();
    sim.runUntilIdle();
    // The list begins with readyToInitialize, so the observer has to be attached before the
    // session announces its first state.
    EXPECT_EQ(observer->lifecycle(),
              (std::vector<std::string>{"state readyToInitialize", "state initializing",
                                        "state active initializing"}));
    ASSERT_EQ(session->sessionControllers().size(), 1u);
    EXPECT_EQ(session->selectedSessionController(), session->sessionControllers().front());
    EXPECT_EQ(layerManager->playerLayerView()->player(), player());
    EXPECT_EQ(session->advertisementProvider()->adLayer(),
              ZelMediaSessionTestPeer::adLayer(*session));
    EXPECT_EQ(session->advertisementProvider()->delegate(), session);
    EXPECT_TRUE(ZelMediaSessionTestPeer::hasErrorSubscription(*session));
    // Autoplay is off: nothing plays.
    EXPECT_EQ(player()->rate(), 0.0);
    // The channel's output reaches the observers on the main queue.
    EXPECT_FALSE(observer->events.empty());
    EXPECT_EQ(session->chromeCastConnection()->castState(), ZelCastState::unaivalable);
}

TEST_F(SessionTest, ProvidersAndAnalyticsFollowTheConfiguration) {
    analyticsFactory.add<CountingAnalytics>();
    // Of the three entries, the two named counter each give an instance and unknown gives none,
    // hence the expected size of 2. Duplicates are kept, and a type without a registered provider
    // is skipped without failing the session.
    config->setAnalytics(
        std::vector<ZelAnalyticsConfig>{{"counter", {}}, {"unknown", {}}, {"counter", {}}});
    auto drm = std::make_shared<ZelDRM>();
    drm->enabled = true;
    config->setDrm(drm);
    start({}, false);
    ASSERT_TRUE(ZelMediaSessionTestPeer::analytics(*session));
    EXPECT_EQ(ZelMediaSessionTestPeer::analytics(*session)->size(), 2u);
    EXPECT_TRUE(ZelMediaSessionTestPeer::drmProvider(*session));
    session->close();

    // A flag without a value has to count as off, even though the config still has a DRM object.
    // Analytics set to nullopt likewise leave no list at all, not an empty one.
    drm->enabled = std::nullopt;
    config->setAnalytics(std::nullopt);
    start({}, false);
    EXPECT_FALSE(ZelMediaSessionTestPeer::drmProvider(*session));
    EXPECT_FALSE(ZelMediaSessionTestPeer::analytics(*session));
}

TEST_F(SessionTest, AFailedLoadEndsInErrorAndSoDoesALaterPlayerFailure) {
    SimMediaScript broken;
    broken.itemLoadError = MediaError{MediaErrorCode::failedToLoadMediaData, "404"};
    start(broken);
    EXPECT_EQ(state(), "error 1039");
    session->close();

    observer->events.clear();
    start();
    // The item has loaded by now, so this failure arrives through the running player and not
    // through loading. Both routes have to end in the error state.
    player()->failItem(MediaError{MediaErrorCode::decoderNotFound, "codec"});
    sim.runUntilIdle();
    EXPECT_EQ(session->state()->isError(), true);
}

TEST_F(SessionTest, StreamDataBeforeAnyChannelAndAfterCloseIsNeutral) {
    std::vector<std::shared_ptr<ZelMediaPlaybackStreamData>> seen;
    // A host observer reads the stream data as soon as it hears of the session.
    observer->onStateChange = [&](ZelMediaSession& s) {
        // Recording stops once a channel exists, so the size of seen counts just the states
        // announced before that point.
        if (s.sessionControllers().empty())
            seen.push_back(s.streamData());
    };
    // The third argument keeps the loop from running. The session is told to initialise but has no
    // channel yet, which is the moment this test needs; runUntilIdle further down lets the channel
    // appear.
    start({}, true, false);
    ASSERT_EQ(seen.size(), 2u); // readyToInitialize and initializing come before the channel
    const auto& neutral = *seen.front();
    EXPECT_EQ(neutral.streamType(), ZelMediaSessionStreamType::unknown);
    // An unknown duration is -1, which keeps it apart from a real length of zero.
    EXPECT_EQ(neutral.duration(), -1.0f);
    EXPECT_EQ(neutral.outputChannel(), ZelMediaSessionOutputChannel::avPlayer);
    EXPECT_FALSE(neutral.isVideoPlaying());
    EXPECT_FALSE(neutral.audioTracks());
    sim.runUntilIdle();
    // Compares pointers: with a channel present, the session hands out the channel's own stream
    // data and not a copy of it.
    EXPECT_EQ(session->streamData(), session->sessionControllers().front()->streamData());
    session->close();
    EXPECT_EQ(session->streamData()->streamType(), ZelMediaSessionStreamType::unknown);
}

// What each command does in each state: forwarded to the channel, refused, or ignored.
TEST_F(SessionTest, PlayIsTakenOnlyWhileActiveOrCompleted) {
    // reach brings a new session into the named state. The flags then give the outcome of play:
    // plays means the player runs at rate 1.0, refused means the failure message is logged. With
    // both false, as for closed, the command is dropped without a message.
    struct Case {
        const char* name;
        std::function<void()> reach;
        bool plays;
        bool refused;
    };
    SimMediaScript shortClip;
    shortClip.duration = 2.0;
    // Makes the item ready one second late. Draining the loop does not pass that second, so the
    // initializing case cannot slip into playback, and the cases that need a ready item advance by
    // 1.0 first.
    shortClip.itemReadyDelay = 1.0;
    const std::vector<Case> cases{
        {"readyToInitialize", [&] { start(shortClip, false); }, false, true},
        {"initializing", [&] { start(shortClip, true, false); }, false, true},
        {"active initializing", [&] { start(shortClip), sim.advance(1.0); }, true, false},
        {"active paused",
         [&] {
             start(shortClip), sim.advance(1.0), playing(), session->pause(), sim.runUntilIdle();
         },
         true, false},
        {"suspended",
         [&] { start(shortClip), sim.advance(1.0), playing(), session->suspend({}, false); }, false,
         true},
        {"error",
         [&] {
             start(shortClip), sim.advance(1.0);
             player()->failItem(MediaError{MediaErrorCode::decoderNotFound, "x"});
             sim.runUntilIdle();
         },
         false, true},
        {"completed",
         [&] {
             // Three seconds of playback outrun the clip of 2.0 seconds, so the session reaches
             // completed.
             start(shortClip), sim.advance(1.0), playing(), sim.advance(3.0);
             // Back to the start, as the replay control does; the state stays.
             session->seek(0.0, nullptr, nullptr), sim.runUntilIdle();
         },
         true, false},
        {"closed", [&] { start(shortClip), sim.advance(1.0), session->close(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        // Compares only the start of the state text, since it may carry more: suspended also
        // matches "suspended playOnResume", and error matches an error with its code. A closed
        // session has no state to compare.
        if (c.name != std::string("closed") && c.name != std::string("readyToInitialize")) {
            EXPECT_EQ(state().rfind(c.name, 0), 0u) << state();
        }
        // Clears messages left by reach, so a refusal found below can come only from the play call
        // under test.
        sim.log().clear();
        session->play();
        sim.runUntilIdle();
        EXPECT_EQ(sim.log().contains("Play failed - state != active"), c.refused);
        // Without a channel there is no player to ask. This leaves out the readyToInitialize and
        // closed cases, which are judged by the log alone.
        if (!session->sessionControllers().empty()) {
            EXPECT_EQ(player()->rate() == 1.0, c.plays);
        }
        session->close();
        session.reset();
        asset->release();
    }
}

TEST_F(SessionTest, ForwardedCommandsReachTheChannelWhateverTheStateAndNeedOne) {
    struct Command {
        const char* name;
        std::function<void(ZelMediaSession&)> call;
        std::function<bool(SimMediaPlayer&)> reached;
    };
    // The track is named by the option's display name, "German", whereas the check expects the
    // option whose own identifier is "a2". The match therefore has to go through the name.
    ZelMediaAudioTrack german;
    german.identifier = "German";
    // Each entry pairs a session command with a check on the simulated player. The seek of 0.5
    // arrives as 10.0, because seek takes a fraction of the duration and the script's clip is 20
    // seconds long. The seekBy of 4.0 is in seconds and is counted from the start of the clip, as
    // no time has passed.
    const std::vector<Command> commands{
        {"pause", [](auto& s) { s.pause(); }, [](auto& p) { return p.rate() == 0.0; }},
        {"mute", [](auto& s) { s.mute(); }, [](auto& p) { return p.isMuted(); }},
        {"volume", [](auto& s) { s.changeVolume(0.3f); },
         [](auto& p) { return p.volume() == 0.3f; }},
        {"seek", [](auto& s) { s.seek(0.5, nullptr, nullptr); },
         [](auto& p) { return !p.seekHistory().empty() && p.seekHistory().back() == 10.0; }},
        {"seekBy", [](auto& s) { s.seekBy(4.0, nullptr); },
         [](auto& p) { return !p.seekHistory().empty() && p.seekHistory().back() == 4.0; }},
        {"audio track", [german](auto& s) { s.selectAudioTrack(german); },
         [](auto& p) {
             auto group =
                 p.currentItem()->asset()->mediaSelectionGroup(MediaCharacteristic::audible);
             return p.currentItem()->selectedMediaOption(*group)->identifier == "a2";
         }},
    };
    SimMediaScript script;
    script.audioOptions = {{"a1", "English", "Englisch", "en"}, {"a2", "German", "Deutsch", "de"}};
    for (const auto& command : commands) {
        for (const char* where : {"active", "suspended"}) {
            SCOPED_TRACE(std::string(command.name) + " while " + where);
            start(script);
            player()->play();
            sim.runUntilIdle();
            // Suspending stops the player, so it is started again directly. Otherwise the pause
            // command would find a rate of 0.0 already there and pass without having been
            // forwarded.
            if (where == std::string("suspended"))
                session->suspend({}, false), player()->play(), sim.runUntilIdle();
            command.call(*session);
            sim.runUntilIdle();
            EXPECT_TRUE(command.reached(*player()));
            session->close();
            asset->release();
        }
        SCOPED_TRACE(std::string(command.name) + " without a channel");
        // Taken before start, so the comparison below shows that neither the uninitialised session
        // nor a command sent to it creates a player.
        const auto players = backend->players().size();
        start(script, false);
        bool completed = false;
        command.call(*session);
        // Without a channel the completion is dropped and not called, so a caller must not wait
        // for it.
        session->seekBy(1.0, [&] { completed = true; });
        sim.runUntilIdle();
        EXPECT_FALSE(completed);
        EXPECT_EQ(backend->players().size(), players);
        EXPECT_TRUE(session->sessionControllers().empty());
        session->close();
        asset->release();
    }
}

TEST_F(SessionTest, SuspendAndResumeFollowThePlayingStateInOrder) {
    start();
    playing();
    observer->events.clear();
    session->suspend({}, false);
    // The loop has not run since suspend, so these events have to be delivered within the call
    // itself. The pause comes before the suspended state, and playOnResume still reflects that the
    // session was playing before that pause.
    EXPECT_EQ(observer->lifecycle(),
              (std::vector<std::string>{"state active paused", "willPause", "delegate pause",
                                        "state suspended playOnResume"}));
    EXPECT_EQ(player()->rate(), 0.0);
    // A play signal while suspended changes nothing but is passed on.
    observer->events.clear();
    // Goes to the player directly, past the session, as an outside play signal would. Observers
    // hear of it, but no state event may appear.
    player()->play();
    sim.runUntilIdle();
    EXPECT_EQ(observer->lifecycle(), (std::vector<std::string>{"willPlay", "delegate play"}));
    player()->pause();
    sim.runUntilIdle();

    observer->events.clear();
    session->resume(false);
    sim.runUntilIdle();
    // Resuming passes through active paused before the player starts. The playing state follows
    // from the play and is not set in advance.
    EXPECT_EQ(observer->lifecycle(),
              (std::vector<std::string>{"state active paused", "state active playing", "willPlay",
                                        "delegate play"}));

    // A paused suspension resumes paused.
    session->pause();
    sim.runUntilIdle();
    session->suspend({}, false);
    observer->events.clear();
    session->resume(false);
    sim.runUntilIdle();
    EXPECT_EQ(observer->lifecycle(), std::vector<std::string>{"state active paused"});
    EXPECT_EQ(player()->rate(), 0.0);
}

TEST_F(SessionTest, AnErrorSuspensionIsLeftOnlyByRestoring) {
    // The maker has to be set before start, so that the session gets the recording connection and
    // its disconnect shows up in the log.
    ZelChromeCastConnection::setMaker([this] {
        auto connection = std::make_shared<RecordingCastConnection>();
        connection->log = &log;
        return connection;
    });
    start();
    playing();
    const auto failure = error(ZelErrorType::heartbeatInvalidValidationUrl);
    session->suspend(failure, false);
    EXPECT_EQ(state(), "suspended " + std::to_string(failure.code()) + " playOnResume");
    EXPECT_EQ(log, std::vector<std::string>{"cast disconnect"});
    // A second error replaces the first; playOnResume now says whether it still plays.
    const auto second = error(ZelErrorType::heartbeatInvalidInitUrl);
    // The first suspension has already stopped the player, so the new state no longer carries
    // playOnResume. That is why the restore at the end of the test leads to active paused.
    session->suspend(second, false);
    EXPECT_EQ(state(), "suspended " + std::to_string(second.code()));
    // A suspension without an error must not wipe out the stored one, or a plain resume could then
    // leave the error suspension.
    session->suspend({}, false);
    EXPECT_EQ(state(), "suspended " + std::to_string(second.code()));

    session->resume(false);
    EXPECT_TRUE(session->state()->isSuspended());
    session->restore();
    sim.runUntilIdle();
    EXPECT_EQ(state(), "active paused");
    EXPECT_EQ(player()->rate(), 0.0);
}

TEST_F(SessionTest, SuspendOutsideActiveDoesNothing) {
    SimMediaScript slow;
    slow.itemReadyDelay = 1.0;
    start(slow, false);
    session->suspend(error(ZelErrorType::heartbeatInvalidInitUrl), false);
    EXPECT_EQ(state(), "readyToInitialize");
    session->initialize();
    // Called before the loop runs, while the session is still initializing. The three calls in
    // this test cover the states before, during and after a failed start, and each state has to
    // stay as it was.
    session->suspend({}, false);
    EXPECT_EQ(state(), "initializing");
    sim.advance(1.0);
    player()->failItem(MediaError{MediaErrorCode::decoderNotFound, "x"});
    sim.runUntilIdle();
    session->suspend({}, false);
    EXPECT_TRUE(session->state()->isError());
}

TEST_F(SessionTest, ExternalPlaybackGoesOnWhenTheHostAsks) {
    // Sets an HDMI route before playback starts, so the output counts as external when suspend is
    // called with true. The state then changes to suspended while the player keeps its rate of
    // 1.0.
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::hdmi, "TV"}}});
    start();
    playing();
    session->suspend({}, true);
    EXPECT_EQ(state(), "suspended playOnResume");
    EXPECT_EQ(player()->rate(), 1.0);
}

TEST_F(SessionTest, ResumingALiveStreamPlaysAtTheLiveEdge) {
    config->status()->isLivestream = true;
    start(liveScript());
    playing();
    // Moves the player away from the live edge, so that the last seek in the history has to be the
    // one made by resume.
    session->seek(0.2, nullptr, nullptr);
    sim.runUntilIdle();
    session->suspend({}, false);
    session->resume(false);
    sim.runUntilIdle();
    EXPECT_EQ(state(), "active playing");
    // The live edge is the end of the seekable range, its start plus its duration. The loop checks
    // the earlier seeks too, since a position computed from an endless duration would be infinite
    // or not a number.
    const auto range = session->streamData()->livestreamSeekableRange();
    EXPECT_DOUBLE_EQ(player()->seekHistory().back(), range.start + range.duration);
    for (double seek : player()->seekHistory())
        EXPECT_TRUE(std::isfinite(seek));
}

TEST_F(SessionTest, AHeartbeatStartsBeforePlaybackAndItsFailureSuspends) {
    enableHeartbeat(30.0);
    // Long enough that the clip cannot end while the test advances through heartbeat periods;
    // reaching the end would change the state for another reason.
    SimMediaScript longClip;
    longClip.duration = 600.0;
    start(longClip);
    session->play();
    EXPECT_EQ(player()->rate(), 0.0); // waits for the initialisation reply
    sim.runUntilIdle();
    EXPECT_EQ(state(), "active playing");
    EXPECT_EQ(config->heartbeat()->state(), ZelHeartbeatState::active);

    // Replaces the validation reply once playback runs. The first validation falls due after the
    // 30 seconds given to enableHeartbeat, so the advance below triggers exactly this failure.
    sim.http().reply("*", kHeartbeatValidate, 503, R"({"message":"gone","code":503})");
    observer->events.clear();
    sim.advance(30.0);
    ASSERT_TRUE(session->state()->isSuspended());
    // Keeps a copy of the state in a local variable, because asSuspended returns a pointer that
    // must not outlive the state it was taken from.
    const auto current = *session->state();
    const auto* suspended = current.asSuspended();
    ASSERT_TRUE(suspended->error);
    EXPECT_GE(suspended->error->code(), 500);
    EXPECT_LE(suspended->error->code(), 504);
    EXPECT_TRUE(suspended->playOnResume);
    EXPECT_EQ(observer->lifecycle().back().rfind("state suspended", 0), 0u);
    EXPECT_EQ(player()->rate(), 0.0);
    EXPECT_FALSE(config->heartbeat()->hasValidationTimer());

    // The retry restores and starts the heartbeat again before playing.
    const auto inits = sim.http().requestsTo("*", kHeartbeatInit).size();
    sim.http().reply("*", kHeartbeatValidate, 204, "");
    session->restore();
    sim.runUntilIdle();
    EXPECT_EQ(sim.http().requestsTo("*", kHeartbeatInit).size(), inits + 1);
    EXPECT_EQ(state(), "active playing");
}

// A second play (a host's resume) while the initialisation is still out must not play
// without a ticket: the outcome of the initialisation decides.
class StalledHeartbeatSessionTest : public SessionTest {
protected:
    // Plays, plays again while the reply is still out, and then lets the reply arrive. The reply
    // takes 20 seconds: at 5 and 10 seconds the session is still waiting, and the last advance
    // brings the total to 21. The second play must not send another request. Judging the outcome
    // is left to the caller, which chooses status and body.
    void playTwiceWhileTheInitialisationStalls(int status, const std::string& body) {
        enableHeartbeat(30.0);
        sim.http().reply("*", kHeartbeatInit, status, body, {}, 20.0);
        SimMediaScript longClip;
        longClip.duration = 600.0;
        start(longClip);
        session->play();
        sim.advance(5.0);
        ASSERT_EQ(config->heartbeat()->state(), ZelHeartbeatState::initializing);
        session->play();
        sim.advance(5.0);
        EXPECT_EQ(player()->rate(), 0.0);
        EXPECT_EQ(sim.http().requestsTo("*", kHeartbeatInit).size(), 1u);
        sim.advance(11.0);
    }
};

TEST_F(StalledHeartbeatSessionTest, PlayWaitsAndPlaysOnceTheInitialisationSucceeds) {
    playTwiceWhileTheInitialisationStalls(200, R"({"data":"T1"})");
    EXPECT_EQ(state(), "active playing");
}

TEST_F(StalledHeartbeatSessionTest, PlayWaitsAndSuspendsWithTheInitialisationError) {
    // The reply is an error, so the two waiting plays end in a suspension carrying that error, and
    // the player never starts.
    playTwiceWhileTheInitialisationStalls(503, R"({"message":"down","code":503})");
    ASSERT_TRUE(session->state()->isSuspended());
    const auto current = *session->state();
    EXPECT_TRUE(current.asSuspended()->error);
    EXPECT_EQ(player()->rate(), 0.0);
}

// A session suspended while its heartbeat still waits for the initialisation reply stays
// still when the reply comes, whether the suspension stopped the heartbeat or left external
// playback going; the resume plays it.
TEST_F(SessionTest, ASuspensionDuringTheHeartbeatInitialisationHoldsWhenTheReplyComes) {
    // The stopped case has to run first. The HDMI route set in the second pass is not undone, and
    // the check for no validation requests looks at the whole request history.
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "external playback goes on" : "stopped");
        if (external)
            SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::hdmi, "TV"}}});
        enableHeartbeat(30.0);
        sim.http().reply("*", kHeartbeatInit, 200, R"({"data":"T1"})", {}, 5.0);
        SimMediaScript longClip;
        longClip.duration = 600.0;
        start(longClip);
        session->play();
        sim.advance(1.0);
        ASSERT_EQ(config->heartbeat()->state(), ZelHeartbeatState::initializing);
        // Suspends one second in, while the reply is due after five. The following ten seconds let
        // it arrive during the suspension, where it must not start the player. playOnResume is set
        // because play had been asked for, although the player never ran.
        session->suspend({}, external);
        sim.advance(10.0);
        EXPECT_EQ(state(), "suspended playOnResume");
        EXPECT_EQ(player()->rate(), 0.0);
        if (!external) {
            EXPECT_FALSE(config->heartbeat()->hasValidationTimer());
            // Covers two validation periods of 30 seconds, so a heartbeat that had come back to
            // life would have sent a request by now.
            sim.advance(60.0);
            EXPECT_TRUE(sim.http().requestsTo("*", kHeartbeatValidate).empty());
        }

        session->resume(false);
        // Leaves room for a further initialisation, whose reply would again take five seconds.
        sim.advance(10.0);
        EXPECT_EQ(state(), "active playing");
        EXPECT_EQ(player()->rate(), 1.0);
        EXPECT_EQ(config->heartbeat()->state(), ZelHeartbeatState::active);
        session->close();
        session.reset();
        asset->release();
        asset.reset();
    }
}

TEST_F(SessionTest, AutoplayWaitsForTheStartDateSeekAndForALiveEvent) {
    SimMediaScript script;
    script.duration = 60.0;
    script.seekDelay = 1.0;
    const auto origin = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // Ties position 0 of the clip to origin, so a start date 20 seconds later has to become a seek
    // to position 20.0. The seek takes one second, and until it is done autoplay has to hold back.
    script.programDateTimeStart = origin;
    config->playbackOptions()->autoplay = true;
    config->playbackOptions()->startDate = origin + std::chrono::seconds(20);
    start(script);
    EXPECT_EQ(player()->rate(), 0.0);
    sim.advance(1.0);
    EXPECT_EQ(state(), "active playing");
    EXPECT_NEAR(player()->currentTime(), 20.0, 0.01);
    // Playback has started: the start date served its purpose.
    EXPECT_FALSE(config->playbackOptions()->startDate);
    session->close();

    // Autoplay is still on from above. A livestream that is not live yet therefore has to stay at
    // active initializing instead of playing.
    config->status()->isLivestream = true;
    config->status()->isLive = false;
    start();
    EXPECT_EQ(state(), "active initializing");
    EXPECT_EQ(player()->rate(), 0.0);
}

TEST_F(SessionTest, ADeniedCastingOutputHandsBackInsteadOfPlaying) {
    ZelChromeCastConnection::setMaker([this] {
        auto connection = std::make_shared<RecordingCastConnection>();
        connection->log = &log;
        return connection;
    });
    // Works on a copy of the features, so both the denial and the callback take effect only
    // through setFeatures.
    auto features = config->features();
    features.denyAccess(ZelFeatureType::casting);
    features.onAccessDenied = [this](ZelFeatureType type) {
        log.push_back(std::string("denied ") + std::string(rawValue(type)));
    };
    config->setFeatures(features);
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::airPlay, "TV"}}});
    start();
    log.clear();
    session->play();
    // Checked before the loop runs: the denial and the handing back of the output happen inside
    // play itself, in that order. An AirPlay route falls under the casting feature here.
    EXPECT_EQ(log, (std::vector<std::string>{"denied casting", "cast stop"}));
    sim.runUntilIdle();
    EXPECT_EQ(player()->rate(), 0.0);
}

TEST_F(SessionTest, WithoutCastingSetUpTheConnectionSeesNoCastSession) {
    auto connection = ZelChromeCastConnection::make();
    EXPECT_EQ(connection->castState(), ZelCastState::unaivalable);
    EXPECT_FALSE(connection->currentSession());
    connection->disconnect();
    EXPECT_TRUE(sim.log().contains("no cast session"));
}

TEST_F(SessionTest, APrerollSlotShowsTheAdLayerAndPlaysTheContentAfterwards) {
    adFactory.map[ZelAdvertisementClient::ima] = [] {
        return std::make_shared<ScriptedAdProvider>();
    };
    config->advertisement()->enabled = true;
    ZelAdvertisementItem preroll;
    preroll.id = "preroll-1";
    ZelAdvertisementItem other;
    other.id = "banner";
    config->advertisement()->adItems = {preroll, other};
    start();
    auto provider = std::static_pointer_cast<ScriptedAdProvider>(session->advertisementProvider());
    // Makes the provider turn down the banner. Only the preroll is requested, and it is taken out
    // of the configured items so that it cannot be requested twice, while the banner stays.
    provider->unsupportedIds = {"banner"};
    session->play();
    ASSERT_EQ(provider->requests.size(), 1u);
    EXPECT_EQ(provider->requests[0], std::vector<ZelAdvertisementItem>{preroll});
    EXPECT_EQ(config->advertisement()->adItems, std::vector<ZelAdvertisementItem>{other});
    EXPECT_EQ(layerManager->layers(ZelLayerType::ad),
              std::vector<platform::ui::ViewPtr>{ZelMediaSessionTestPeer::adLayer(*session)});
    EXPECT_EQ(player()->rate(), 0.0);

    // The test acts as the provider from here: it changes the ad state first and then calls the
    // session's delegate method. The session counts as playing during the ad although the content
    // player has not started.
    provider->adState = ZelAdvertisementState::ad;
    session->advertisementProviderDidStartSlot(*provider, {preroll});
    EXPECT_EQ(state(), "active playing");
    // While the ad runs, play does nothing.
    session->play();
    EXPECT_EQ(provider->requests.size(), 1u);
    // Has to leave the ad state before the slot ends, since play does nothing while an ad is
    // running.
    provider->adState = ZelAdvertisementState::playback;
    observer->events.clear();
    session->advertisementProviderDidEndSlot(*provider, {preroll});
    sim.advance(1.0);
    EXPECT_FALSE(layerManager->layers(ZelLayerType::ad));
    EXPECT_EQ(player()->rate(), 1.0);
    EXPECT_EQ(observer->lifecycle(), (std::vector<std::string>{"state active playing", "willPlay",
                                                               "delegate play", "adEnd 1"}));
}

TEST_F(SessionTest, TheEndOfTheItemCompletesTheSession) {
    SimMediaScript clip;
    clip.duration = 2.0;
    start(clip);
    playing();
    observer->events.clear();
    sim.advance(3.0);
    // The order matters to hosts: the pause is reported first, then the end of the video, and the
    // end of the session only after the state has become completed.
    EXPECT_EQ(observer->lifecycle(),
              (std::vector<std::string>{"state active paused", "willPause", "delegate pause",
                                        "videoReachedEnd", "delegate end", "state completed",
                                        "sessionReachedEnd"}));
}

TEST_F(SessionTest, CloseTellsObserversAndLeavesNoTimerOrSubscriptionBehind) {
    enableHeartbeat(30.0);
    SimMediaScript longClip;
    longClip.duration = 600.0;
    start(longClip);
    playing();
    sim.advance(2.5);
    ASSERT_TRUE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    ASSERT_TRUE(config->heartbeat()->hasValidationTimer());
    ASSERT_TRUE(ZelMediaSessionTestPeer::hasSubscriptions(*session));
    auto channel = session->sessionControllers().front();
    // Keeps the player alive past close so that it can be examined. The channel is held only
    // weakly, so it expires only if closing releases the remaining references to it.
    auto keptPlayer = player();
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weakChannel =
        std::static_pointer_cast<ZelMediaSessionControllerAVPlayer>(channel);
    channel.reset();

    observer->events.clear();
    session->close();
    // Stopping the local channel pauses it while the observers still listen.
    EXPECT_EQ(observer->lifecycle(),
              (std::vector<std::string>{"willClose", "state active paused", "willPause",
                                        "delegate pause", "didClose"}));
    EXPECT_EQ(session->observers().size(), 0u);
    EXPECT_FALSE(session->state());
    EXPECT_FALSE(session->config());
    EXPECT_FALSE(ZelMediaSessionTestPeer::layerManager(*session));
    EXPECT_FALSE(session->advertisementProvider());
    EXPECT_FALSE(session->delegate());
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasSubscriptions(*session));
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasErrorSubscription(*session));
    EXPECT_FALSE(config->heartbeat()->hasValidationTimer());
    EXPECT_FALSE(asset->hasValidationTimer());
    EXPECT_FALSE(asset->state());
    EXPECT_TRUE(session->sessionControllers().empty());
    EXPECT_FALSE(keptPlayer->currentItem());
    EXPECT_EQ(keptPlayer->timeObserverCount(), 0u);
    EXPECT_EQ(keptPlayer->rate(), 0.0);
    EXPECT_TRUE(weakChannel.expired());

    // Nothing is left to run on the loop, and commands and signals do nothing.
    layerManager->reset();
    // Drops the test's own hold on the player before the loop is drained, so that what is still
    // pending could come only from something left behind by close.
    keptPlayer.reset();
    sim.runUntilIdle();
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
    observer->events.clear();
    // Commands, signals and a second close on a closed session must neither fail nor tell
    // observers anything. The 20 seconds that follow would reveal a timer that one of them had
    // started.
    session->play();
    session->didReceivePlaySignal();
    session->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::airPlay);
    session->resume(true);
    session->close();
    sim.advance(20.0);
    EXPECT_TRUE(observer->events.empty());
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    EXPECT_EQ(sim.loop().pendingCount(), 0u);

    // No subscription holds the session any more.
    std::weak_ptr<ZelMediaSession> weakSession = session;
    session.reset();
    EXPECT_TRUE(weakSession.expired());
    EXPECT_TRUE(sim.log().contains("Release ZelMediaSession"));
}
