/*
 * Checks how a media session reacts to the signals of its playback channel: whom it tells, in
 * which order, and what else it does, such as resuming, nudging AirPlay or running the ad timer.
 * An observer and a signals delegate write into one shared log, prefixed "o" and "d", so comparing
 * a single list checks both content and order. `startRecording()` loads a session, swaps these
 * recorders in and empties the log. The tests then call the signal methods directly or simulate an
 * audio route change, and move simulated time forward where the reaction is delayed.
 */
#include "zel/platform/av/AudioSession.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/testing/component/SessionTestSupport.hpp"
#include "zel/testing/component/ZelMediaSessionTestPeer.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace zel;
using namespace zel::platform::av;
using namespace zel::test;

namespace {

using Events = std::vector<std::string>;

// Stream formatting drops trailing zeros, so 5.0f becomes "5" and 0.25f becomes "0.25", as the
// expected lists spell them; `std::to_string` would give "5.000000".
std::string number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

/// Every observer event, as "o <event>", into a log shared with the delegate.
class FullObserver : public ZelMediaSessionObserver {
public:
    explicit FullObserver(Events& log) : log_(log) {}
    void didChangeState(ZelMediaSession&, const ZelMediaSessionState& s) override {
        add("state " + describe(s));
    }
    void mediaSessionDidChangeOutputChannelTo(ZelMediaSession&,
                                              ZelMediaSessionOutputChannel c) override {
        add(std::string("output ") + toString(c));
    }
    void willPlay(ZelMediaSession&) override { add("willPlay"); }
    void willPause(ZelMediaSession&) override { add("willPause"); }
    void volumeChanged(ZelMediaSession&) override { add("volumeChanged"); }
    void bufferChanged(ZelMediaSession&) override { add("bufferChanged"); }
    void positionChanged(ZelMediaSession&) override { add("positionChanged"); }
    void livestreamSeekableRangeChanged(ZelMediaSession&) override { add("rangeChanged"); }
    void durationChanged(ZelMediaSession&) override { add("durationChanged"); }
    void isPlayerLoadingChanged(ZelMediaSession&) override { add("loadingChanged"); }
    void seekingDidStart(ZelMediaSession&) override { add("seekingDidStart"); }
    void seekingDidEnd(ZelMediaSession&) override { add("seekingDidEnd"); }
    void availableAudioTracks(ZelMediaSession&,
                              const std::vector<ZelMediaAudioTrack>& tracks) override {
        add("audioTracks " + std::to_string(tracks.size()));
    }
    void videoReachedEnd(ZelMediaSession&) override { add("videoReachedEnd"); }
    void sessionReachedEnd(ZelMediaSession&) override { add("sessionReachedEnd"); }
    void mediaSessionDidStartAdSlot(ZelMediaSession&,
                                    const std::vector<ZelAdvertisementItem>&) override {
        add("adStart");
    }

private:
    void add(std::string event) { log_.push_back("o " + event); }
    // A reference, so that observer and delegate append to the same list; the list must outlive
    // both.
    Events& log_;
};

/// Every signal passed on to the session's delegate, as "d <signal> <values>".
class FullSignals : public ZelMediaPlaybackSignalsDelegate {
public:
    FullSignals(Events& log, std::shared_ptr<ZelMediaSession>& session)
        : log_(log), session_(session) {}
    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>& data) override {
        // Compares the pointers, not the contents: an equal copy of the stream data would be
        // reported as "other".
        add(std::string("itemInitialized ") +
            (data == session_->streamData() ? "sessionData" : "other"));
    }
    void positionDidChangeTo(float percent, float seconds) override {
        add("position " + number(percent) + " " + number(seconds));
    }
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange& r) override {
        add("range " + number(r.start) + " " + number(r.duration));
    }
    void bufferDidChangeTo(float buffer) override { add("buffer " + number(buffer)); }
    void volumeDidChangeTo(float volume) override { add("volume " + number(volume)); }
    void mutedDidChangeTo(bool muted, float target) override {
        add(std::string("muted ") + (muted ? "true " : "false ") + number(target));
    }
    void loadingDidChangeTo(bool loading) override {
        add(std::string("loading ") + (loading ? "true" : "false"));
    }
    void didReceivePlaySignal() override { add("play"); }
    void didReceivePauseSignal() override { add("pause"); }
    void didReceiveItemReachedEndSignal() override { add("end"); }
    void seekingDidStart() override { add("seekingDidStart"); }
    void seekingDidEnd() override { add("seekingDidEnd"); }
    void availableAudioTracks(const std::vector<ZelMediaAudioTrack>& tracks) override {
        add("audioTracks " + std::to_string(tracks.size()));
    }
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel c) override {
        add(std::string("output ") + toString(c));
    }
    void adTagTrigger(const std::vector<ZelAdvertisementItem>&) override { add("adTag"); }

private:
    void add(std::string signal) { log_.push_back("d " + signal); }
    Events& log_;
    // A reference to the fixture's pointer rather than a copy, so it follows whichever session
    // `start()` puts there, and the delegate does not keep the session alive.
    std::shared_ptr<ZelMediaSession>& session_;
};

// Reports a connected receiver from the beginning, without any start callback, so a session meets
// the connected state when it handles a play signal.
class SignalsConnectedCast : public ZelChromeCastConnection {
public:
    ZelCastState castState() const override { return ZelCastState::connected; }
};

class SignalRelayTest : public SessionTest {
protected:
    // Declared before the two recorders because members are initialised in this order and both
    // keep a reference to it.
    Events relay;
    std::shared_ptr<FullObserver> full = std::make_shared<FullObserver>(relay);
    std::shared_ptr<FullSignals> fullSignals = std::make_shared<FullSignals>(relay, session);

    /// A loaded session with the full recorders in place of the fixture's.
    void startRecording(SimMediaScript script = {}) {
        // The session must exist before recorders can be swapped. The log is cleared last, so
        // events from loading and from the swap do not show up in a test's list.
        start(std::move(script));
        session->remove(observer);
        session->add(full);
        session->setDelegate(fullSignals);
        relay.clear();
    }
    /// How often the session's `play()` ran since the log was last cleared.
    std::size_t plays() {
        // Counts entries whose message matches exactly, each comparison adding 0 or 1. Clear the
        // simulated log right before the step to be measured, or earlier calls are counted too.
        std::size_t count = 0;
        for (const auto& entry : sim.log().entries())
            count += entry.message == "play Called";
        return count;
    }
};

} // namespace

// Each signal: the session's own change, then every observer, then the signals delegate.
TEST_F(SignalRelayTest, EverySignalReachesObserversThenTheDelegateInOrder) {
    // One row holds a signal and the full list it must produce. An empty list means that neither
    // observer nor delegate may hear anything.
    struct Case {
        const char* name;
        std::function<void(ZelMediaSession&)> signal;
        Events expected;
    };
    ZelMediaAudioTrack track;
    track.identifier = "a1";
    const std::vector<Case> cases{
        // The delegate gets the session's own stream data, not the channel's argument.
        {"item initialised",
         [](auto& s) { s.itemInitialized(ZelMediaSessionStaticStreamData::neutral()); },
         {"o durationChanged", "d itemInitialized sessionData"}},
        {"position",
         [](auto& s) { s.positionDidChangeTo(0.25f, 5.0f); },
         {"o positionChanged", "d position 0.25 5"}},
        {"seekable range",
         [](auto& s) {
             s.livestreamSeekableRangeDidChangeTo({70.0f, 30.0f});
         },
         {"o rangeChanged", "d range 70 30"}},
        {"buffer", [](auto& s) { s.bufferDidChangeTo(0.5f); }, {"o bufferChanged", "d buffer 0.5"}},
        {"volume", [](auto& s) { s.volumeDidChangeTo(0.3f); }, {"o volumeChanged", "d volume 0.3"}},
        {"muted",
         [](auto& s) { s.mutedDidChangeTo(true, 0.3f); },
         {"o volumeChanged", "d muted true 0.3"}},
        {"loading",
         [](auto& s) { s.loadingDidChangeTo(true); },
         {"o loadingChanged", "d loading true"}},
        {"play",
         [](auto& s) { s.didReceivePlaySignal(); },
         {"o state active playing", "o willPlay", "d play"}},
        {"pause",
         [](auto& s) { s.didReceivePauseSignal(); },
         {"o state active paused", "o willPause", "d pause"}},
        // Without post-roll items the session completes at once, after the delegate heard.
        {"end of item",
         [](auto& s) { s.didReceiveItemReachedEndSignal(); },
         {"o videoReachedEnd", "d end", "o state completed", "o sessionReachedEnd"}},
        {"seeking start",
         [](auto& s) { s.seekingDidStart(); },
         {"o seekingDidStart", "d seekingDidStart"}},
        {"seeking end", [](auto& s) { s.seekingDidEnd(); }, {"o seekingDidEnd", "d seekingDidEnd"}},
        {"audio tracks",
         [track](auto& s) {
             s.availableAudioTracks({track, track});
         },
         {"o audioTracks 2", "d audioTracks 2"}},
        // Ad-tag items join the configuration silently.
        {"ad tag", [](auto& s) { s.adTagTrigger({ZelAdvertisementItem{}}); }, {}},
    };
    // Each row gets a session of its own, since play, pause and the end of the item change the
    // state and would alter what later rows see.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startRecording();
        c.signal(*session);
        // The loop is not run between signal and comparison, so these relays have to happen within
        // the call. A missing, extra or misplaced entry fails the row.
        EXPECT_EQ(relay, c.expected);
        // Closes the session and releases the asset before the next `start()` sets up new ones.
        session->close();
        asset->release();
    }
}

TEST_F(SignalRelayTest, TheOutputChangeIsRelayedOnALaterTurnOfTheMainLoop) {
    startRecording();
    session->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::chromeCast);
    // Nothing may be heard yet: the change is only queued until the main loop turns.
    EXPECT_TRUE(relay.empty());
    sim.runUntilIdle();
    EXPECT_EQ(relay, (Events{"o output chromeCast", "d output chromeCast"}));

    // Closed before the queued work runs: only what is left of the session hears of it.
    session->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::airPlay);
    session->close();
    // Removes what closing itself reported, so that anything found later must come from the queued
    // output change.
    relay.clear();
    sim.log().clear();
    // Twenty seconds reach past both AirPlay nudges, due after 4 and 10 s, so late work would have
    // run by now.
    sim.advance(20.0);
    EXPECT_TRUE(relay.empty());
    EXPECT_EQ(plays(), 0u);
}

// An output change resumes only a session that was playing: a route change such as unplugged
// headphones must not start a video the viewer paused.
TEST_F(SignalRelayTest, AnOutputChangeResumesOnlyASessionThatWasPlaying) {
    // The name does double duty: it labels the trace and is the prefix the session's state text
    // must have once `reach` has run.
    struct Case {
        const char* name;
        std::function<void()> reach;
        bool resumes;
    };
    // Two seconds long, so that advancing by 3 s in the last row plays it to its end.
    SimMediaScript clip;
    clip.duration = 2.0;
    const std::vector<Case> cases{
        {"active initializing", [] {}, false},
        {"active playing", [&] { playing(); }, true},
        {"active paused", [&] { playing(), session->pause(), sim.runUntilIdle(); }, false},
        {"suspended", [&] { playing(), session->suspend({}, false); }, false},
        {"completed", [&] { playing(), sim.advance(3.0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(clip);
        c.reach();
        // Searching backwards from index 0 can match only at the very start, which makes this a
        // prefix test; the state text may go on after the name.
        EXPECT_EQ(state().rfind(c.name, 0), 0u) << state();
        // A `play()` made on the way to the state must not be counted as a resume.
        sim.log().clear();
        // This is the reason the system gives when the device in use disappears, as with
        // headphones being pulled out.
        SimAudioSession::shared()->simulateRouteChange(
            {{{AudioPortType::builtInSpeaker, "Speaker"}}},
            AudioRouteChangeReason::oldDeviceUnavailable);
        sim.runUntilIdle();
        EXPECT_EQ(plays(), c.resumes ? 1u : 0u);
        // Converted to a string because comparing two `const char*` would compare addresses. The
        // playing row is left out, as its player should be running.
        if (c.name != std::string("active playing")) {
            EXPECT_EQ(player()->rate(), 0.0);
        }
        session->close();
        asset->release();
    }
}

TEST_F(SignalRelayTest, AirPlayIsNudgedAfterFourAndTenSecondsWhateverFollows) {
    SimMediaScript longClip;
    longClip.duration = 600.0;
    start(longClip);
    playing();
    // The baseline, so that seeks made while starting are not taken for nudges.
    const auto seeks = player()->seekHistory().size();
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::airPlay, "Living room"}}});
    sim.runUntilIdle();
    EXPECT_EQ(session->streamData()->outputChannel(), ZelMediaSessionOutputChannel::airPlay);
    // Stops 0.1 s short of the first nudge to show that it does not come early.
    sim.advance(3.9);
    EXPECT_EQ(player()->seekHistory().size(), seeks);
    const double position = player()->currentTime();
    // Back on the device meanwhile: the nudges still come.
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::builtInSpeaker, "Speaker"}}});
    sim.advance(0.2);
    ASSERT_EQ(player()->seekHistory().size(), seeks + 1);
    // The clock now stands at 4.1 s and the nudge came at 4.0, which is 0.1 s after `position` was
    // read. It seeks 0.01 s behind the playhead of that moment: a position of 3.9 gives a target
    // of 3.99.
    EXPECT_NEAR(player()->seekHistory().back(), position + 0.1 - 0.01, 0.001);
    // Brings the clock to 9.9 s, still before the second nudge; the next 0.2 s take it past 10.
    sim.advance(5.8);
    EXPECT_EQ(player()->seekHistory().size(), seeks + 1);
    sim.advance(0.2);
    EXPECT_EQ(player()->seekHistory().size(), seeks + 2);
    // Nothing more in the next 30 s: one route change gives two nudges, not a repeating series.
    sim.advance(30.0);
    EXPECT_EQ(player()->seekHistory().size(), seeks + 2);

    // Other outputs are not nudged.
    session->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::chromeCast);
    // Eleven seconds cover both nudge times, so the unchanged count shows that none was scheduled
    // for this output.
    sim.advance(11.0);
    EXPECT_EQ(player()->seekHistory().size(), seeks + 2);
}

TEST_F(SignalRelayTest, APlaySignalWhileSuspendedChangesNoStateButStillRunsTheRest) {
    SimMediaScript longClip;
    longClip.duration = 600.0;
    start(longClip);
    playing();
    session->suspend({}, false);
    // Suspending has stopped the ad timer, so finding it running at the end shows that the play
    // signal started it.
    ASSERT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    // Set so that its removal by the play signal can be seen.
    config->playbackOptions()->startDate = std::chrono::system_clock::now();
    session->remove(observer);
    session->add(full);
    session->setDelegate(fullSignals);
    relay.clear();
    session->didReceivePlaySignal();
    // Compared with the same signal on an active session, only the state event is missing; the
    // observer and the delegate still hear of it.
    EXPECT_EQ(relay, (Events{"o willPlay", "d play"}));
    EXPECT_TRUE(session->state()->isSuspended());
    EXPECT_FALSE(config->playbackOptions()->startDate);
    EXPECT_TRUE(ZelMediaSessionTestPeer::hasAdTimer(*session));
}

// With a cast session connected the play signal waits for the handover; a player that is not
// master is refused it, and then nothing after the state change happens.
TEST_F(SignalRelayTest, APlaySignalWaitsForTheHandoverWhenACastSessionIsConnected) {
    ZelChromeCastConnection::setMaker([] { return std::make_shared<SignalsConnectedCast>(); });
    // The value is false from the start and is handed to the fixture before the session is loaded,
    // so the handover is refused for lack of mastership.
    platform::rx::ValueRelay<bool> master(false);
    isMaster = master.asObservable();
    startRecording();
    const auto date = std::chrono::system_clock::now();
    // A known value, so the check below can tell an untouched start date from a cleared one.
    config->playbackOptions()->startDate = date;
    session->didReceivePlaySignal();
    // The state changes first and is therefore reported. The observer's `willPlay` and the
    // delegate's play signal would follow the handover, which does not take place.
    EXPECT_EQ(relay, Events{"o state active playing"});
    EXPECT_EQ(config->playbackOptions()->startDate, date);
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
}

TEST_F(SignalRelayTest, APauseStopsTheAdClockAndKeepsItsCount) {
    SimMediaScript longClip;
    longClip.duration = 600.0;
    start(longClip);
    playing();
    sim.advance(3.5);
    // The count goes by whole seconds: 3.5 s of playback give 3.
    EXPECT_EQ(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 3);
    session->pause();
    sim.runUntilIdle();
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    EXPECT_EQ(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 3);
    // Time spent paused must add nothing; counting it would bring the value to 13.
    sim.advance(10.0);
    playing();
    sim.advance(1.0);
    // The count goes on from 3, so one more second gives 4. Starting over would give 1, and
    // including the pause would give 14.
    EXPECT_EQ(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 4);
}
