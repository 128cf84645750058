/*
 * Drives a ZelPlayer through its public calls on a simulated media backend and checks what reaches
 * the platform player, the observers and the layer stack. The fixture scripts the stream and
 * brings a player either to the waiting preview or to a running session; a test then makes its
 * calls, moves the simulated time on and reads the outcome. The master role, the audio route and
 * the device orientation are shared beyond a single player, so tests release their players and the
 * fixture turns the device back.
 */
#include "zel/ZelPlayerCustomLayerDelegate.hpp"
#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/player/ZelPlayerRegistry.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <chrono>
#include <thread>

using namespace zel;
using namespace zel::platform::av;
using zel::test::PlayerTest;

namespace {

using Events = std::vector<std::string>;
using Clock = std::chrono::system_clock;

// A fixed programme start makes dates and positions convert exactly: origin plus 12 seconds is
// position 12.0.
const Clock::time_point origin{std::chrono::seconds(1'700'000'000)};

// Keeps "will" and "did" in one list, so a test checks their order as well as their number.
class ModeRecorder : public ZelPlayerObserver {
public:
    Events events;
    void zelPlayerWillChangePlayerModeState(ZelPlayer&, ZelPlayerModeState s) override {
        events.push_back(std::string("will ") + toString(s));
    }
    void zelPlayerDidChangePlayerModeState(ZelPlayer&, ZelPlayerModeState s) override {
        events.push_back(std::string("did ") + toString(s));
    }
};

/// Answers none for the external-playback layer, the built-in layers for the rest.
class NoExternalLayer : public ZelPlayerCustomLayerDelegate {
public:
    std::shared_ptr<ZelPlayerLayer> externalPlaybackLayer(ZelPlayer&,
                                                          ZelMediaSessionOutputChannel) override {
        return nullptr;
    }
};

class PlayerControlsTest : public PlayerTest {
protected:
    PlayerControlsTest() {
        SimMediaScript script;
        // With 60 seconds a seek to the fraction 0.5 lands on 30.0, the value the command table
        // expects.
        script.duration = 60.0;
        script.programDateTimeStart = origin;
        // The player asks for the stream with its DVR window.
        backend->script(std::string(streamUrl) + "?dw=600", script);
    }
    ~PlayerControlsTest() override {
        // The current device outlives the fixture, so an orientation left by a fullscreen test
        // would carry over into the next one.
        platform::ui::Device::current().turn(platform::ui::DeviceOrientation::portrait);
    }

    /// The configuration loaded, the preview waiting: no session yet.
    std::shared_ptr<ZelPlayer> waitingPlayer() {
        // With false the player stops at the preview; playingPlayer uses the default and goes on
        // to a session.
        auto player = inlinePlayer(vodConfig(false));
        player->start();
        sim.advance(1.0);
        EXPECT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::configProvided));
        return player;
    }
    std::shared_ptr<ZelPlayer> playingPlayer() {
        auto player = inlinePlayer(vodConfig());
        player->start();
        sim.advance(1.0);
        EXPECT_TRUE(player->state()->isActiveMediaSession());
        return player;
    }
    std::shared_ptr<SimMediaPlayer> media() const {
        // Takes the newest platform player, because one backend serves all the players a test
        // creates.
        auto players = backend->players();
        return players.empty() ? nullptr : players.back();
    }
    static bool stacked(const ZelPlayer& player, ZelLayerType type) {
        return player.controlLayer(type).has_value();
    }
};

} // namespace

// Commands reach the platform player through the session or its selected channel whatever the
// player's state, and do nothing without a session or once released.
TEST_F(PlayerControlsTest, CommandsTimesPlayerStates) {
    // One row of the command table: the call on the player, and a predicate that tells from the
    // platform player whether it arrived.
    struct Command {
        const char* name;
        std::function<void(ZelPlayer&)> call;
        /// Given the platform player and how many seeks it had before the command.
        std::function<bool(SimMediaPlayer&, std::size_t)> reached;
    };
    // Each predicate looks for a trace that the command itself leaves. The seeks compare the
    // history with its length before the call, so an older seek cannot count: seek(0.5) must add
    // 0.5 * 60 = 30.0 and the date seek 12.0. For seekBy only the growth is checked, as its target
    // depends on the current position.
    const std::vector<Command> commands{
        {"pause", [](auto& p) { p.pause(); }, [](auto& m, auto) { return m.rate() == 0.0; }},
        {"mute", [](auto& p) { p.mute(); }, [](auto& m, auto) { return m.isMuted(); }},
        {"volume", [](auto& p) { p.changeVolume(0.3f); },
         [](auto& m, auto) { return m.volume() == 0.3f; }},
        {"seek", [](auto& p) { p.seek(0.5); },
         [](auto& m, auto before) {
             return m.seekHistory().size() > before && m.seekHistory().back() == 30.0;
         }},
        {"seekBy", [](auto& p) { p.seekBy(5.0); },
         [](auto& m, auto before) { return m.seekHistory().size() > before; }},
        {"seekToDate", [](auto& p) { p.seekToDate(origin + std::chrono::seconds(12)); },
         [](auto& m, auto before) {
             return m.seekHistory().size() > before && m.seekHistory().back() == 12.0;
         }},
    };
    // `reach` builds a new player in the wanted state, and `forwards` says whether commands are
    // expected to get through there.
    struct State {
        const char* name;
        std::function<std::shared_ptr<ZelPlayer>()> reach;
        bool forwards;
    };
    const std::vector<State> states{
        {"configProvided", [&] { return waitingPlayer(); }, false},
        {"activeMediaSession", [&] { return playingPlayer(); }, true},
        {"suspended",
         [&] {
             // Suspending sets the platform rate to 0.0, which the pause predicate would take for
             // an arrived pause; hence the direct play below, which goes round the ZelPlayer.
             auto player = playingPlayer();
             player->suspend(false);
             // Running again under the suspension: a command must visibly reach it.
             media()->play();
             sim.runUntilIdle();
             return player;
         },
         true},
        {"released",
         [&] {
             auto player = playingPlayer();
             releaseAndSettle(player);
             // The object itself survives its release, so commands can still be called on it and
             // must simply have no effect.
             return player;
         },
         false},
    };
    for (const auto& state : states) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " in " + state.name);
            // A new player for every pair keeps a mute, volume or seek from one row out of the
            // next.
            auto player = state.reach();
            // media() asks the backend and not this player, so it is used only when this player
            // has a session; otherwise it could return one that belonged to an earlier pair.
            auto platformPlayer = ZelPlayerTestPeer::mediaSession(*player) ? media() : nullptr;
            const auto seeks = platformPlayer ? platformPlayer->seekHistory().size() : 0;
            command.call(*player);
            sim.runUntilIdle();
            // Without a platform player the left side is false, which is just what the states that
            // do not forward expect.
            EXPECT_EQ(platformPlayer && command.reached(*platformPlayer, seeks), state.forwards);
            // `name` is a const char*, so the std::string makes this a comparison of text and not
            // of pointers.
            if (state.forwards && command.name == std::string("mute")) {
                EXPECT_TRUE(player->isMuted());
            }
            if (state.forwards && command.name == std::string("volume")) {
                EXPECT_FLOAT_EQ(player->volume(), 0.3f);
            }
            // With no session to ask, the getters fall back to not muted and a volume of 0.0.
            if (!state.forwards) {
                EXPECT_FALSE(player->isMuted());
                EXPECT_EQ(player->volume(), 0.0f);
            }
            // For the released state this is a second release, which has to pass without harm.
            releaseAndSettle(player);
        }
    }
}

TEST_F(PlayerControlsTest, PlayWhileThePreviewWaitsRequestsTheStreamOnce) {
    auto player = waitingPlayer();
    player->play();
    // play() turns autoplay on in the player's own configuration, so the choice is kept there and
    // not only in the running request.
    EXPECT_TRUE(player->config()->playbackOptions()->autoplay);
    // How far the start gets within the call is left open: any of these stages shows that the
    // player has moved on from the waiting preview.
    EXPECT_TRUE(
        player->state()->isInitializing(ZelPlayerInitializingState::requestingStreamUrl) ||
        player->state()->isInitializing(ZelPlayerInitializingState::streamUrlProvided) ||
        player->state()->isInitializing(ZelPlayerInitializingState::initializingMediaSession));
    // Comes while the first request is still under way and must not start another, which is why a
    // single platform player is expected below.
    player->play();
    sim.advance(1.0);
    EXPECT_TRUE(player->state()->isActiveMediaSession());
    EXPECT_EQ(backend->players().size(), 1u);
    // The preview stays for this call: only its own tap removes it.
    EXPECT_TRUE(stacked(*player, ZelLayerType::preview));
    releaseAndSettle(player);
}

TEST_F(PlayerControlsTest, ADateSeekBeforeTheSessionBecomesTheStartDate) {
    auto player = waitingPlayer();
    const auto date = origin + std::chrono::seconds(12);
    // There is no session to seek in yet, so the date is stored as the start date of the
    // configuration and takes effect when play() creates one.
    player->seekToDate(date);
    EXPECT_EQ(player->config()->playbackOptions()->startDate, date);
    player->play();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession());
    // The start date lies 12 seconds after the programme start. The tolerance leaves room for the
    // playback that went on during the simulated second.
    EXPECT_NEAR(media()->currentTime(), 12.0, 1.5);

    // With a session it seeks at once and leaves the configuration alone.
    player->config()->playbackOptions()->startDate = date;
    player->seekToDate(origin + std::chrono::seconds(40));
    sim.runUntilIdle();
    EXPECT_EQ(media()->seekHistory().back(), 40.0);
    EXPECT_EQ(player->config()->playbackOptions()->startDate, date);
    releaseAndSettle(player);
}

TEST_F(PlayerControlsTest, SuspendAndResumeCarryTheMasterRole) {
    auto player = playingPlayer();
    ASSERT_TRUE(player->isMaster());
    player->suspend(false);
    ASSERT_TRUE(player->state()->isSuspended());
    // The role moves into the suspended state: the player stops being master and the registry has
    // none, but the state remembers that the role is to be taken back.
    EXPECT_TRUE(player->state()->asSuspended()->isMaster);
    EXPECT_FALSE(player->isMaster());
    EXPECT_FALSE(ZelPlayerRegistry::sharedInstance().masterPlayer());
    EXPECT_TRUE(ZelPlayerTestPeer::mediaSession(*player)->state()->isSuspended());
    EXPECT_EQ(media()->rate(), 0.0);
    sim.runUntilIdle();
    // Counted after the loop has settled, so that late events of the first suspension are not
    // blamed on the second call, which must add none.
    const auto events = observer->events.size();
    player->suspend(false);
    sim.runUntilIdle();
    EXPECT_EQ(observer->events.size(), events);

    player->resume();
    sim.runUntilIdle();
    // Nobody claimed the role in the meantime, so the remembered one is restored along with
    // playback at rate 1.0.
    EXPECT_TRUE(player->isMaster());
    EXPECT_TRUE(player->state()->isActiveMediaSession());
    EXPECT_EQ(media()->rate(), 1.0);

    // Not suspended: resume does not resume a paused video.
    player->pause();
    sim.runUntilIdle();
    player->resume();
    sim.runUntilIdle();
    EXPECT_EQ(media()->rate(), 0.0);

    // Another player took the master role meanwhile: it keeps it.
    player->suspend(false);
    auto other = inlinePlayer(vodConfig(false));
    // Claims the role while the first player is suspended. Its state still remembers having been
    // master, yet resume must not take the role away from the new holder.
    other->setIsMaster(true);
    player->resume();
    EXPECT_FALSE(player->isMaster());
    EXPECT_TRUE(other->isMaster());
    releaseAndSettle(other);
    releaseAndSettle(player);
}

TEST_F(PlayerControlsTest, RestoreAlsoLeavesAnErrorSuspension) {
    auto player = playingPlayer();
    player->suspend(false);
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    // Puts an error suspension on the session beneath the player's own. The resume that follows
    // leaves the session suspended; it takes restore to make it active again.
    session->suspend(error(ZelErrorType::heartbeatInvalidValidationUrl), false);
    player->resume();
    EXPECT_TRUE(session->state()->isSuspended());

    player->suspend(false);
    player->restore();
    sim.runUntilIdle();
    EXPECT_TRUE(session->state()->isActive());
    EXPECT_TRUE(player->state()->isActiveMediaSession());
    releaseAndSettle(player);

    // Without a session resume goes back to the waiting preview.
    auto waiting = waitingPlayer();
    // There is no session to wake here, so the state before the suspension, configProvided, is
    // what resume has to bring back.
    waiting->suspend(false);
    waiting->resume();
    EXPECT_TRUE(waiting->state()->isInitializing(ZelPlayerInitializingState::configProvided));
    releaseAndSettle(waiting);
}

TEST_F(PlayerControlsTest, ModeChangesReachThePlayerObserversAndAnimationsLastOneRoad) {
    auto modes = std::make_shared<ModeRecorder>();
    auto player = waitingPlayer();
    player->add(modes);
    Events animations;
    // Registered once, yet called for both mode changes below: the first entry belongs to the way
    // into fullscreen and the last to the way back inline.
    player->addPlayerModeChangeAnimation(
        [&](ZelPlayerModeState s, platform::ui::Rect, double) {
            animations.push_back(std::string("animate ") + toString(s));
        },
        [&](ZelPlayerModeState s, platform::ui::Rect) {
            animations.push_back(std::string("done ") + toString(s));
        });

    // The player is inline already, so a change to the same mode must not notify anyone; the
    // repeated fullscreen call below is held to the same rule.
    player->changePlayerMode(ZelPlayerModeState::inline_);
    sim.advance(1.0);
    EXPECT_TRUE(modes->events.empty());

    player->changePlayerMode(ZelPlayerModeState::fullscreen);
    sim.advance(1.0);
    EXPECT_EQ(player->currentPlayerMode(), ZelPlayerModeState::fullscreen);
    player->changePlayerMode(ZelPlayerModeState::fullscreen);
    sim.advance(1.0);
    player->changePlayerMode(ZelPlayerModeState::inline_);
    sim.advance(1.0);
    EXPECT_EQ(player->currentPlayerMode(), ZelPlayerModeState::inline_);
    EXPECT_EQ(modes->events,
              (Events{"will fullscreen", "did fullscreen", "will inline", "did inline"}));
    EXPECT_EQ(animations.front(), "animate fullscreen");
    EXPECT_EQ(animations.back(), "done inline");

    // The next road drops the animation.
    player->start();
    // Starting drops the animation added above, so a host that wants it for later mode changes has
    // to add it again.
    EXPECT_TRUE(ZelPlayerTestPeer::mode(*player)->stateChangeAnimations.empty());
    releaseAndSettle(player);
}

TEST_F(PlayerControlsTest, HideAndShowFindAStackedViewUnderAnyType) {
    auto player = waitingPlayer();
    auto view = platform::ui::View::create();
    int completions = 0;
    // Without animation the completion runs before the call returns, so the counter can be checked
    // without moving the time on.
    player->insertLayer(view, ZelLayerType::watermark, false, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(player->controlLayer(ZelLayerType::watermark),
              std::vector<platform::ui::ViewPtr>{view});

    // The view is stacked as a watermark but named as an error layer here: it is found by its
    // identity, and the type given does not stop it.
    player->hideLayer(view, ZelLayerType::error, false, [&] { ++completions; });
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->alpha(), 0.0);
    EXPECT_EQ(completions, 2);

    // Animated this time, so the completion waits for the fade: the counter stays at 2 until
    // simulated time passes, and 0.6 seconds are enough.
    player->showLayer(view, ZelLayerType::feature, true, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
    sim.advance(0.6);
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->alpha(), 1.0);
    EXPECT_TRUE(stacked(*player, ZelLayerType::watermark));

    // Not stacked: nothing changes and nothing completes.
    auto stranger = platform::ui::View::create();
    // A completion here would wrongly tell the caller that the view had been hidden, so the
    // counter has to stay at 3.
    player->hideLayer(stranger, ZelLayerType::watermark, false, [&] { ++completions; });
    sim.advance(0.6);
    EXPECT_FALSE(stranger->isHidden());
    EXPECT_EQ(completions, 3);

    player->removeLayer(view, ZelLayerType::watermark, false, [&] { ++completions; });
    EXPECT_EQ(completions, 4);
    EXPECT_FALSE(stacked(*player, ZelLayerType::watermark));
    releaseAndSettle(player);
}

TEST_F(PlayerControlsTest, TheExternalPlaybackLayerFollowsTheOutput) {
    auto player = playingPlayer();
    // The route changes on the shared audio session, not on the player, which has to notice it
    // through its own session.
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::airPlay, "Living room"}}});
    sim.advance(1.0);
    auto views = player->controlLayer(ZelLayerType::externalPlayback);
    ASSERT_TRUE(views);
    ASSERT_EQ(views->size(), 1u);
    auto layer = std::dynamic_pointer_cast<ZelPlayerExternalPlaybackLayer>(views->front());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->type(), ZelMediaSessionOutputChannel::airPlay);
    EXPECT_EQ(layer->externalLabel()->text(), "Playing on Living room");

    // A cast receiver relabels the same layer.
    ZelPlayerTestPeer::mediaSession(*player)->outputChannelDidChangeTo(
        ZelMediaSessionOutputChannel::chromeCast);
    sim.advance(1.0);
    // Comparing with the first layer's pointer shows that it was reused, not replaced by a second
    // one of the same kind.
    EXPECT_EQ(player->controlLayer(ZelLayerType::externalPlayback),
              std::vector<platform::ui::ViewPtr>{layer});
    EXPECT_EQ(layer->type(), ZelMediaSessionOutputChannel::chromeCast);
    EXPECT_EQ(layer->externalLabel()->text(), "Playing on ");

    // Back on the device the layer fades out.
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::builtInSpeaker, "Speaker"}}});
    // Handles pending work without waiting out the fade. The layer has already left the stack,
    // while its view stays in the hierarchy until the animation ends.
    sim.runUntilIdle();
    EXPECT_FALSE(stacked(*player, ZelLayerType::externalPlayback));
    EXPECT_TRUE(layer->superview());
    sim.advance(0.6);
    EXPECT_FALSE(layer->superview());
    releaseAndSettle(player);

    // A host that answers none gets no layer.
    auto hosted = inlinePlayer(vodConfig());
    hosted->setCustomLayerDelegate(std::make_shared<NoExternalLayer>());
    hosted->start();
    sim.advance(1.0);
    // The route went back to the speaker above, so this is a real change again and would bring up
    // a layer if the delegate did not refuse it.
    SimAudioSession::shared()->simulateRouteChange({{{AudioPortType::airPlay, "Living room"}}});
    sim.advance(1.0);
    EXPECT_FALSE(stacked(*hosted, ZelLayerType::externalPlayback));
    releaseAndSettle(hosted);
}

TEST_F(PlayerControlsTest, FeatureRequestsAndAReleasedPlayersAnswers) {
    auto player = inlinePlayer(vodConfig(false));
    EXPECT_TRUE(player->requestAccess(ZelFeatureType::dvr)); // no configuration yet

    auto config = vodConfig(false);
    // This is a copy, so the denial has no effect on the configuration until setFeatures writes it
    // back.
    auto features = config->features();
    features.denyAccess(ZelFeatureType::dvr);
    config->setFeatures(features);
    player->replace(config);
    player->start();
    sim.advance(1.0);
    // A granted feature must not put up the prompt, which makes the stacked layer further down the
    // result of the refused one alone.
    EXPECT_TRUE(player->requestAccess(ZelFeatureType::hd));
    EXPECT_FALSE(stacked(*player, ZelLayerType::feature));
    // A refusal puts up the feature prompt.
    EXPECT_FALSE(player->requestAccess(ZelFeatureType::dvr));
    sim.runUntilIdle();
    EXPECT_TRUE(stacked(*player, ZelLayerType::feature));

    releaseAndSettle(player);
    // The configuration denied this feature a moment ago; once released, the player no longer
    // consults it and answers as it did before it had one.
    EXPECT_TRUE(player->requestAccess(ZelFeatureType::dvr));
    EXPECT_FALSE(player->isMuted());
    EXPECT_EQ(player->volume(), 0.0f);
    EXPECT_EQ(player->currentPlayerMode(), ZelPlayerModeState::inline_);
    EXPECT_FALSE(player->controlLayer(ZelLayerType::preview));
    // None of these calls may bring a released player back to life. The time that passes
    // afterwards lets any work they might have queued run before the state is checked.
    player->changePlayerMode(ZelPlayerModeState::fullscreen);
    player->insertLayer(platform::ui::View::create(), ZelLayerType::watermark, false);
    player->suspend(false);
    player->resume();
    sim.advance(1.0);
    EXPECT_FALSE(player->state());
}

// A host picks the audio track through the player; without a session there is nothing to pick.
TEST_F(PlayerControlsTest, AudioTracksAreListedAndSelectedThroughThePlayer) {
    SimMediaScript script;
    script.duration = 100.0;
    script.audioOptions = {{"en", "English", "English", "en"}, {"de", "German", "German", "de"}};
    // Replaces the fixture's script for the same address, so it has to happen before the player
    // starts and loads the stream.
    backend->script(std::string(streamUrl) + "?dw=600", script);
    auto player = inlinePlayer(vodConfig());
    EXPECT_TRUE(player->audioTracks().empty());
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession());

    auto tracks = player->audioTracks();
    ASSERT_EQ(tracks.size(), 2u);
    // The first scripted option is selected without any choice by the host, so picking the second
    // is a visible change.
    EXPECT_TRUE(tracks[0].isSelected);
    player->selectAudioTrack(tracks[1]);
    sim.runUntilIdle();
    // The list is a snapshot with its own isSelected flags, so it has to be fetched again to show
    // the new selection.
    tracks = player->audioTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_FALSE(tracks[0].isSelected);
    EXPECT_TRUE(tracks[1].isSelected);

    releaseAndSettle(player);
    EXPECT_TRUE(player->audioTracks().empty());
}

#ifndef NDEBUG
// Every public entry point belongs to the main loop; a call from elsewhere stops a debug build
// at the door rather than racing with the loop.
TEST_F(PlayerControlsTest, ACallOffTheMainLoopStopsADebugBuild) {
    // In this style the child process runs the test binary afresh instead of continuing from a
    // bare fork, which is the dependable way for a test that deals with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto player = inlinePlayer(vodConfig(false));
    // The thread is created inside the statement, so it exists only in the child process. The join
    // keeps the child there until the call has stopped it; the expected text names the entry point
    // that was called.
    EXPECT_DEATH(std::thread([&] { player->pause(); }).join(), "pause called off the main loop");
    EXPECT_DEATH(std::thread([&] { player->start(); }).join(), "start called off the main loop");
    // The forbidden calls ran in child processes, so the player in this one is untouched and can
    // be released as usual.
    releaseAndSettle(player);
}
#endif
