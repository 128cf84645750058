// The media session hands playback to a simulated receiver and back through the connection
// casting installs; the cast channel is a recording one.
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelChromeCastLibraryConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/RecordingCastChannel.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

using namespace zel;
using namespace zel::platform::av;
using zel::test::PlayerTest;

namespace {

/// Signals what the cast channel signals when it is activated.
class ActivatedCastChannel : public zel::test::RecordingCastChannel {
public:
    // The base call comes first because the tests read `data` and `activations`, which this class
    // inherits, so the recording is made before a delegate can react to the signals.
    void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override {
        RecordingCastChannel::activate(streamData);
        // Without a delegate the activation is still recorded, but nothing is signalled.
        if (auto d = delegate()) {
            d->bufferDidChangeTo(0);
            d->outputChannelDidChangeTo(ZelMediaSessionOutputChannel::chromeCast);
        }
    }
};

// Replaces only the cast channel: the connection stays the one that setupChromeCast installs, so a
// handover runs through the real connection code.
class CastHandoverTest : public PlayerTest {
protected:
    CastHandoverTest() {
        ZelChromeCast::setupChromeCast("APP");
        tv = sim.cast().addDevice("tv", "Living room");
        // Must follow setupChromeCast, which installs a channel maker of its own that would
        // otherwise replace this one. Keeping each made channel lets a test count how often the
        // session asked for one.
        ZelChromeCastPlaybackChannel::setMaker(
            [this](auto, auto, auto, auto) -> std::shared_ptr<ZelChromeCastPlaybackChannel> {
                channels.push_back(std::make_shared<ActivatedCastChannel>());
                return channels.back();
            });
        SimMediaScript script;
        script.duration = 100.0;
        // The script is keyed by the full address, query included. With a duration of 100 s, a
        // seek to 0.4 lands at 40 s.
        backend->script(std::string(streamUrl) + "?dw=600", script);
        sim.runUntilIdle();
    }
    // The makers are static and outlive the fixture. The channel maker also captures `this`, so
    // leaving it set would let a later test call into a destroyed object.
    ~CastHandoverTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
    }

    // Returns a player that is active and has sought to 0.4. The check is an EXPECT because ASSERT
    // macros need a function returning void, so a failed start is reported but the test goes on.
    std::shared_ptr<ZelPlayer> playingPlayer() {
        auto player = inlinePlayer(vodConfig());
        player->start();
        sim.advance(1.0);
        EXPECT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
        ZelPlayerTestPeer::mediaSession(*player)->seek(0.4, nullptr, nullptr);
        sim.runUntilIdle();
        return player;
    }
    // Relies on the local controller being first in the list: the cast is unchecked, and an empty
    // list must not reach front().
    static std::shared_ptr<ZelMediaSessionControllerAVPlayer> local(const ZelMediaSession& s) {
        return std::static_pointer_cast<ZelMediaSessionControllerAVPlayer>(
            s.sessionControllers().front());
    }

    std::shared_ptr<platform::cast::SimReceiver> tv;
    std::vector<std::shared_ptr<ActivatedCastChannel>> channels;
};

} // namespace

TEST_F(CastHandoverTest, ToTheReceiverAndBackThroughTheLibraryConnection) {
    auto player = playingPlayer();
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(
        std::dynamic_pointer_cast<ZelChromeCastLibraryConnection>(session->chromeCastConnection()));

    // The viewer picks the receiver (as a cast dialog does, with a connection of its own).
    ASSERT_TRUE(ZelChromeCastConnection::make()->connectWith(tv->device()));
    sim.runUntilIdle();
    // One connect makes exactly one channel; the later checks rely on this being the same object
    // throughout.
    ASSERT_EQ(channels.size(), 1u);
    const auto cast = channels.front();
    EXPECT_EQ(session->selectedSessionController(), cast);
    EXPECT_NEAR(cast->data->positionPercent(), 0.4f, 0.01f);
    EXPECT_TRUE(cast->data->isVideoPlaying());
    // The local player must stand still while the receiver plays, or both would run the stream.
    EXPECT_EQ(std::static_pointer_cast<SimMediaPlayer>(local(*session)->player())->rate(), 0.0);

    // The receiver's application stops: playback comes back to the device where it was.
    cast->data->setPositionPercent(0.7f);
    tv->endSession();
    sim.runUntilIdle();
    EXPECT_EQ(session->selectedSessionController(), local(*session));
    EXPECT_FALSE(cast->isActive());
    // The device was left at 0.4 and 0.7 was written only to the cast channel's data, so this
    // value shows that the position travelled back with the handover.
    EXPECT_NEAR(session->streamData()->positionPercent(), 0.7f, 0.01f);

    // The viewer casts again: the same channel takes over; then the viewer stops the cast.
    ZelChromeCastConnection::make()->connectWith(tv->device());
    sim.runUntilIdle();
    EXPECT_EQ(channels.size(), 1u);
    // One channel with two activations means that the session kept its first channel and activated
    // it again.
    EXPECT_EQ(cast->activations, 2);
    EXPECT_EQ(session->selectedSessionController(), cast);
    // A fresh connection can end a cast that another one started, because the cast session belongs
    // to the platform and not to the connection object.
    ZelChromeCastConnection::make()->disconnectAndStopCasting();
    sim.runUntilIdle();
    EXPECT_EQ(session->selectedSessionController(), local(*session));
    // The whole list is compared: the recording channel sends the receiver no load or play, and
    // the earlier endSession came from the receiver itself, so one command remains.
    EXPECT_EQ(tv->commands, std::vector<std::string>{"stopCasting"});
    EXPECT_EQ(ZelChromeCastConnection::make()->castState(), ZelCastState::disconnected);
    releaseAndSettle(player);
}

TEST_F(CastHandoverTest, APlayerThatIsNotMasterStaysOnTheDevice) {
    auto player = playingPlayer();
    player->setIsMaster(false);
    ZelChromeCastConnection::make()->connectWith(tv->device());
    sim.runUntilIdle();
    // An empty list shows that the maker was never called, which is stronger than the channel
    // merely not being selected.
    EXPECT_TRUE(channels.empty());
    EXPECT_EQ(ZelPlayerTestPeer::mediaSession(*player)->selectedSessionController(),
              local(*ZelPlayerTestPeer::mediaSession(*player)));
    // A session already running when playback starts is handed the stream at once.
    auto second = inlinePlayer(vodConfig());
    second->setIsMaster(true);
    // No connect is needed here, since the receiver session opened above is still running. The
    // count of one below therefore belongs to this second player alone.
    second->start();
    sim.advance(1.0);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(ZelPlayerTestPeer::mediaSession(*second)->selectedSessionController(),
              channels.front());
    releaseAndSettle(second);
    releaseAndSettle(player);
}
