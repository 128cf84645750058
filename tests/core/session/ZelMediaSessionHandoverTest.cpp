/*
 * Moves a running media session between the device's own player and a cast receiver and checks
 * what survives the move, all in simulated time. The scripted connection starts and ends cast
 * sessions through its delegate, which is the media session. Scripted channels stand for the
 * receiver: the tests edit a channel's data as if the receiver had played on, and the session
 * takes that data back to the device. The fixture installs static makers for both, so a player has
 * to be created while the fixture is alive and released before it goes.
 */
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/core/listeners/ZelErrorListener.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/rx/PublishSubject.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/RecordingCastChannel.hpp"
#include "zel/testing/component/ZelMediaSessionTestPeer.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

using namespace zel;
using namespace zel::platform::av;
using zel::test::PlayerTest;

namespace {

/// The shared cast state as the casting code would report it; the test starts and ends
/// cast sessions.
class ScriptedCastConnection : public ZelChromeCastConnection {
public:
    std::shared_ptr<ZelChromeCastSession> session;
    // Derived from the pointer, so state and session cannot disagree. A test may clear `session`
    // directly to disconnect without telling the delegate.
    ZelCastState castState() const override {
        return session ? ZelCastState::connected : ZelCastState::disconnected;
    }
    std::shared_ptr<ZelChromeCastSession> currentSession() const override { return session; }

    // The session is stored before the delegate is called, so a delegate that asks for the state
    // or the current session inside the callback already sees the new one.
    void startSession() {
        session = std::make_shared<ZelChromeCastSession>(nullptr, "scripted");
        if (auto d = delegate())
            d->sessionDidStart(*this, session);
    }
    // Clears the session before the callback, so the delegate sees a disconnected state, while the
    // local pointer keeps the ended session alive to be passed along.
    void endSession() {
        auto ended = std::exchange(session, nullptr);
        if (auto d = delegate())
            d->sessionDidEnd(*this, ended);
    }
};

class ScriptedErrorListener : public ZelErrorListener {
public:
    // The test pushes errors in here, and whoever subscribed through `errorObservable()` receives
    // them.
    platform::rx::PublishSubject<std::optional<ZelError>> errors;
    platform::rx::Observable<std::optional<ZelError>> errorObservable() const override {
        return errors.asObservable();
    }
};

/// Plays "on the receiver": takes the snapshot it is activated with and lets the test move
/// its position and playing condition.
class ScriptedCastChannel : public zel::test::RecordingCastChannel {
public:
    std::shared_ptr<ScriptedErrorListener> listener = std::make_shared<ScriptedErrorListener>();

    std::shared_ptr<ZelErrorListener> errorListener() const override { return listener; }
    // The base class records the activation first; then the channel reports an empty buffer and
    // its output from within this call. Both signals are lost if the delegate is set only after
    // activation.
    void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override {
        RecordingCastChannel::activate(streamData);
        if (auto d = delegate()) {
            d->bufferDidChangeTo(0);
            d->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::chromeCast);
        }
    }
    // Only notes the command. The base version is not run, so the recorded data stays readable
    // after a reset.
    void reset() override { commands.push_back("reset"); }
};

// Used both as the configured credentials path and as the scripted HTTP address; the two must
// match for the reply to be found.
const std::string kToken = "https://hb.example.com/token";

class HandoverTest : public PlayerTest {
protected:
    // One object shared by the test and the maker, so a cast session started here is seen by the
    // media session under test.
    std::shared_ptr<ScriptedCastConnection> connection = std::make_shared<ScriptedCastConnection>();
    // Gets one entry for each run of the channel maker, so its size tells whether a handover built
    // a new channel or reused the old one.
    std::vector<std::shared_ptr<ScriptedCastChannel>> castChannels;

    HandoverTest() {
        ZelChromeCastConnection::setMaker([this] { return connection; });
        ZelChromeCastPlaybackChannel::setMaker(
            [this](auto, auto, auto, auto) -> std::shared_ptr<ZelChromeCastPlaybackChannel> {
                castChannels.push_back(std::make_shared<ScriptedCastChannel>());
                return castChannels.back();
            });
        // A duration of 100 s makes fractions easy to read: 0.3 is 30 s. German is the second
        // audio option, hence index 1 in the checks of the tracks.
        SimMediaScript script;
        script.duration = 100.0;
        script.audioOptions = {{"en", "English", "English", "en"},
                               {"de", "German", "German", "de"}};
        backend->script(std::string(streamUrl) + "?dw=600", script);
    }
    // The channel maker and the connection maker both capture `this`, so they must not outlast the
    // fixture.
    ~HandoverTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
    }

    /// A master player playing the video at 30 s with the German track.
    std::shared_ptr<ZelPlayer> playingPlayer(std::shared_ptr<ZelPlayerConfig> config = nullptr) {
        auto player = inlinePlayer(config ? config : vodConfig());
        player->start();
        // The start needs simulated time to pass before the session is active; seeking and track
        // selection come after that.
        sim.advance(1.0);
        EXPECT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
        auto session = ZelPlayerTestPeer::mediaSession(*player);
        // The target is a fraction of the duration: 0.3 of 100 s. The loop then runs until idle so
        // that the seek is done before the track changes.
        session->seek(0.3, nullptr, nullptr);
        sim.runUntilIdle();
        session->selectAudioTrack({"German", "de", false, "German"});
        sim.runUntilIdle();
        return player;
    }
    // The cast is unchecked and relies on the device's controller being the first in the session's
    // list.
    static std::shared_ptr<ZelMediaSessionControllerAVPlayer> local(const ZelMediaSession& s) {
        return std::static_pointer_cast<ZelMediaSessionControllerAVPlayer>(
            s.sessionControllers().front());
    }
    static std::shared_ptr<SimMediaPlayer> localPlayer(const ZelMediaSession& s) {
        return std::static_pointer_cast<SimMediaPlayer>(local(s)->player());
    }
    // Setting the credentials path makes a handover ask for a token before it activates a channel;
    // with plain `vodConfig()` the cast data carries no session data.
    std::shared_ptr<ZelPlayerConfig> castingConfig() {
        auto config = vodConfig();
        config->chromecast()->isEnabled = true;
        config->chromecast()->credentialsPath = kToken;
        config->setHeartbeat(
            ZelHeartbeat::create(ZelHeartbeatType::validateOnly, std::nullopt,
                                 platform::Url::parse("https://hb.example.com/validate"), false,
                                 60.0, "T1", ZelUrlRequestMethod::post));
        return config;
    }
    // Message and level must both match exactly. The whole log is searched, so an entry from
    // earlier in the same test counts too.
    bool loggedAt(const std::string& message, platform::LogLevel level) {
        for (const auto& entry : sim.log().entries())
            if (entry.message == message && entry.level == level)
                return true;
        return false;
    }
};

} // namespace

TEST_F(HandoverTest, ToTheReceiverAndBackCarriesPositionTrackAndPlayingCondition) {
    auto player = playingPlayer();
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    // Without this link `startSession()` would change the connection but reach nobody.
    ASSERT_EQ(session->chromeCastConnection()->delegate(), session);
    // Taken before the handover as the reference for the receiver's start position. The tolerance
    // of 0.01 is one second of the 100 s video.
    const float position = session->streamData()->positionPercent();
    ASSERT_NEAR(position, 0.3f, 0.01f);

    connection->startSession();
    sim.runUntilIdle();
    ASSERT_EQ(castChannels.size(), 1u);
    const auto cast = castChannels.front();
    EXPECT_EQ(session->selectedSessionController(), cast);
    EXPECT_FALSE(local(*session)->isActive());
    // With its delegate gone, the device's controller can no longer feed signals into a session
    // that now follows the receiver.
    EXPECT_FALSE(local(*session)->delegate());
    EXPECT_EQ(localPlayer(*session)->rate(), 0.0) << "the device stops playing";
    EXPECT_EQ(cast->delegate(), session);
    EXPECT_EQ(cast->options, player->config()->playbackOptions());
    EXPECT_NEAR(cast->data->positionPercent(), position, 0.01f);
    EXPECT_TRUE(cast->data->isVideoPlaying());
    EXPECT_FALSE(cast->data->sessionData()) << "casting asks for no token by default";
    ASSERT_TRUE(cast->data->audioTracks());
    EXPECT_TRUE(cast->data->audioTracks()->at(1).isSelected);
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));

    // The receiver plays on and is paused there; then the cast session ends.
    cast->data->setPositionPercent(0.6f);
    // The session reads these values back when casting ends: 0.6 must come back as 60 s, and the
    // false flag as a device player at rate 0.
    cast->data->setIsVideoPlaying(false);
    cast->delegate()->didReceivePauseSignal();
    connection->endSession();
    sim.runUntilIdle();
    EXPECT_EQ(session->selectedSessionController(), local(*session));
    EXPECT_FALSE(cast->isActive());
    EXPECT_FALSE(cast->delegate());
    EXPECT_EQ(local(*session)->delegate(), session);
    EXPECT_NEAR(session->streamData()->positionPercent(), 0.6f, 0.01f);
    EXPECT_EQ(localPlayer(*session)->rate(), 0.0) << "a video paused on the receiver stays paused";
    ASSERT_TRUE(session->streamData()->audioTracks());
    EXPECT_TRUE(session->streamData()->audioTracks()->at(1).isSelected);
    // A rate of 0 would also hold for a player with nothing loaded, so the item is checked
    // separately.
    ASSERT_TRUE(localPlayer(*session)->currentItem());

    // A second cast session reuses the channel; errors now come from it.
    connection->startSession();
    // The loop is not run before these checks: with no token to wait for, the channel is activated
    // within `startSession()` itself.
    EXPECT_EQ(castChannels.size(), 1u);
    EXPECT_EQ(cast->activations, 2);
    // The pause made on the receiver has survived the way to the device and back again.
    EXPECT_FALSE(cast->data->isVideoPlaying());
    cast->listener->errors.onNext(zel::error(ZelErrorType::chromecastError));
    sim.runUntilIdle();
    ASSERT_TRUE(player->state()->isError()) << toString(*player->state());
    EXPECT_EQ(player->state()->asError()->error.code(), 1200);
    releaseAndSettle(player);
}

TEST_F(HandoverTest, TheTokenComesFirstAndItsFailureTakesTheErrorRoadWith1201) {
    // The receiver gets the heartbeat's external session token.
    sim.http().reply("POST", kToken, 200, R"({"data":"CAST-TOKEN"})");
    auto player = playingPlayer(castingConfig());
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    connection->startSession();
    // The old channel is deselected as soon as the token is requested, and the new one is selected
    // only once the reply has come in.
    EXPECT_FALSE(session->selectedSessionController()) << "no channel while the token is asked";
    sim.runUntilIdle();
    ASSERT_EQ(castChannels.size(), 1u);
    EXPECT_EQ(castChannels.front()->data->sessionData(), "CAST-TOKEN");
    // The data handed over at activation is checked as well, because a token filled in later would
    // come too late for the receiver.
    EXPECT_EQ(castChannels.front()->activatedWith->sessionData(), "CAST-TOKEN");
    releaseAndSettle(player);
    // Cleared directly, without an end callback, so that the second player starts on the device
    // and not with a receiver already connected.
    connection->session.reset();

    // Without a token the session fails with 1201 and the player follows.
    sim.http().reply("POST", kToken, 500, R"({"message":"down"})");
    player = playingPlayer(castingConfig());
    session = ZelPlayerTestPeer::mediaSession(*player);
    // Held from before the failure, so it can still be examined once the player has reacted to the
    // error.
    const auto localChannel = local(*session);
    // Drops the events of the normal start, so a failure found below comes from this handover.
    observer->events.clear();
    connection->startSession();
    sim.runUntilIdle();
    // The session failed with the old channel inactive; the player then reset it.
    EXPECT_FALSE(localChannel->isActive());
    // The first player's channel was activated, so a count of zero also shows that this is a
    // second channel, built but never activated.
    EXPECT_EQ(castChannels.back()->activations, 0);
    ASSERT_TRUE(player->state()->isError()) << toString(*player->state());
    EXPECT_EQ(player->state()->asError()->error.code(), 1201);
    EXPECT_EQ(player->state()->asError()->error.internalCode(), 1201);
    EXPECT_NE(std::find(observer->events.begin(), observer->events.end(), "didFailWith 1201"),
              observer->events.end());
    releaseAndSettle(player);
}

TEST_F(HandoverTest, RefusedHandoversLeavePlaybackWhereItIs) {
    auto player = playingPlayer();
    auto session = ZelPlayerTestPeer::mediaSession(*player);

    // The channel already selected.
    bool completed = false;
    // Asking for the channel in use does nothing and does not call the completion either. The same
    // flag must stay false until the last handover of this test.
    session->changeController(ZelMediaPlaybackChannelType::avPlayer, [&] { completed = true; });
    EXPECT_FALSE(completed);

    // Not the master.
    player->setIsMaster(false);
    connection->startSession();
    EXPECT_TRUE(loggedAt("Cannot change Session Controller. Media Session is not master.",
                         platform::LogLevel::info));
    EXPECT_TRUE(castChannels.empty());
    EXPECT_EQ(session->selectedSessionController(), local(*session));
    // A selected controller alone would not prove that the video still runs; the rate does.
    EXPECT_GT(localPlayer(*session)->rate(), 0.0);

    // Becoming master while a receiver is connected hands over at once.
    player->setIsMaster(true);
    sim.runUntilIdle();
    ASSERT_EQ(castChannels.size(), 1u);
    EXPECT_EQ(session->selectedSessionController(), castChannels.front());
    connection->endSession();
    sim.runUntilIdle();
    EXPECT_EQ(session->selectedSessionController(), local(*session));

    // Not active.
    session->suspend(std::nullopt, false);
    sim.runUntilIdle();
    session->changeController(ZelMediaPlaybackChannelType::chromeCast, [&] { completed = true; });
    EXPECT_TRUE(
        loggedAt("Cannot change Controller - Wrong MediaSession State", platform::LogLevel::error));
    // The one activation is the handover made on becoming master; the refused request added none.
    EXPECT_EQ(castChannels.front()->activations, 1);
    EXPECT_EQ(session->selectedSessionController(), local(*session));
    EXPECT_FALSE(completed);

    // Active again: the handover completes.
    session->resume(false);
    sim.runUntilIdle();
    session->changeController(ZelMediaPlaybackChannelType::chromeCast, [&] { completed = true; });
    // The cast session has ended by now, so the explicit request alone moves playback. The
    // completion runs before the call returns.
    EXPECT_TRUE(completed);
    EXPECT_EQ(castChannels.front()->activations, 2);
    EXPECT_EQ(session->selectedSessionController(), castChannels.front());
    releaseAndSettle(player);
}

TEST_F(HandoverTest, ASecondRequestWhileTheTokenIsAwaitedFindsNoChannel) {
    // The reply is held back for 2 s, which leaves a window in which no controller is selected.
    sim.http().reply("POST", kToken, 200, R"({"data":"CAST-TOKEN"})", {}, 2.0);
    auto player = playingPlayer(castingConfig());
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    connection->startSession();
    // With no controller selected there is no stream data to carry over, so this request is
    // dropped with a fault entry and the pending handover goes on.
    session->changeController(ZelMediaPlaybackChannelType::avPlayer, nullptr);
    EXPECT_TRUE(loggedAt("Cannot change Session Controller! StreamData is nil!",
                         platform::LogLevel::fault));
    // Three seconds pass the 2 s delay, so the first handover completes despite the request in
    // between.
    sim.advance(3.0);
    EXPECT_EQ(session->selectedSessionController(), castChannels.front());

    // A token that arrives after the session closed changes nothing.
    connection->endSession();
    sim.runUntilIdle();
    connection->startSession();
    session->close();
    // Lets the second token's 2 s run out after the close; the activation count must still be the
    // 1 from the first handover.
    sim.advance(3.0);
    EXPECT_EQ(castChannels.front()->activations, 1);
    releaseAndSettle(player);
}
