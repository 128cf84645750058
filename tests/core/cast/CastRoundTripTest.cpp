// A playing player hands its stream to a simulated receiver through the cast channel that
// casting installs, is driven there, and takes the stream back when the cast session ends.
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/RecordingPlaybackSignalsDelegate.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"

using namespace zel;
using namespace zel::platform::av;
using namespace zel::platform::cast;

namespace {

class CastRoundTripTest : public zel::test::PlayerTest {
protected:
    CastRoundTripTest() {
        ZelChromeCast::setupChromeCast("APP");
        tv = sim.cast().addDevice("tv", "Living room");
        SimMediaScript script;
        script.duration = 100.0;
        script.audioOptions = {{"a0", "German", "Deutsch", "de"},
                               {"a1", "English", "English", "en"}};
        script.selectedAudioOption = 1;
        backend->script(std::string(streamUrl) + "?dw=600", script);
        sim.runUntilIdle();
    }
    ~CastRoundTripTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
    }

    std::shared_ptr<SimReceiver> tv;
};

TEST_F(CastRoundTripTest, ThereAndBack) {
    auto player = inlinePlayer(vodConfig());
    player->start();
    sim.advance(1.0);
    const auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    session->seek(0.4, nullptr, nullptr);
    sim.runUntilIdle();
    const auto local = session->selectedSessionController();

    ASSERT_TRUE(ZelChromeCastConnection::make()->connectWith(tv->device()));
    sim.runUntilIdle();
    auto cast = std::dynamic_pointer_cast<ZelMediaSessionControllerChromeCast>(
        session->selectedSessionController());
    ASSERT_TRUE(cast);
    // The receiver loads the stream where the device was, and plays it.
    ASSERT_EQ(tv->loads.size(), 1u);
    EXPECT_NEAR(*tv->loads.front().second.playPosition, 40.0, 0.5);
    EXPECT_EQ(tv->loads.front().first.streamType, MediaStreamType::buffered);
    EXPECT_EQ(tv->commands, (std::vector<std::string>{"load", "play"}));
    ASSERT_TRUE(tv->status);
    EXPECT_EQ(tv->status->playerState, MediaPlayerState::playing);
    ASSERT_TRUE(cast->streamData()->audioTracks());
    EXPECT_EQ(cast->streamData()->audioTracks()->size(), 2u);
    EXPECT_TRUE(cast->streamData()->audioTracks()->at(1).isSelected);

    // Signals from the receiver reach the session's delegate, the control binding's seat.
    auto signals = std::make_shared<zel::test::RecordingPlaybackSignalsDelegate>();
    session->setDelegate(signals);
    session->pause();
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands.back(), "pause");
    EXPECT_EQ(signals->only("pause"), std::vector<std::string>{"pause"});
    // The receiver has played on to 70 s; its statuses say so too.
    tv->status->streamPosition = 70;
    tv->sendMessage("urn:x-cast:zelpy.streamPositionData",
                    R"({"type":"vod","currentTime":70,"details":{"duration":100}})");
    sim.runUntilIdle();
    EXPECT_EQ(signals->only("position"), std::vector<std::string>{"position 0.7 70"});
    session->play();
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands.back(), "play");
    EXPECT_EQ(tv->loads.size(), 1u);

    // The receiver's application stops: the device continues where the receiver was.
    tv->endSession();
    sim.runUntilIdle();
    EXPECT_EQ(session->selectedSessionController(), local);
    EXPECT_FALSE(cast->isActive());
    EXPECT_NEAR(session->streamData()->positionPercent(), 0.7f, 0.02f);
    releaseAndSettle(player);
}

// The receiver is lost with an error while the stream plays there: the device takes the stream
// back, and a later cast to a receiver starts afresh instead of failing on the lost session.
TEST_F(CastRoundTripTest, ALostReceiverLeavesNoErrorForTheNextCast) {
    auto player = inlinePlayer(vodConfig());
    player->start();
    sim.advance(1.0);
    const auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    const auto local = session->selectedSessionController();
    ASSERT_TRUE(ZelChromeCastConnection::make()->connectWith(tv->device()));
    sim.runUntilIdle();
    const auto cast = session->selectedSessionController();
    ASSERT_NE(cast, local);

    tv->endSession(CastError{CastErrorCode::timeout, "lost"});
    sim.runUntilIdle();
    ASSERT_EQ(session->selectedSessionController(), local);

    ASSERT_TRUE(ZelChromeCastConnection::make()->connectWith(tv->device()));
    sim.runUntilIdle();
    EXPECT_EQ(session->selectedSessionController(), cast);
    EXPECT_FALSE(player->state()->isError()) << toString(*player->state());
    EXPECT_EQ(tv->commands.back(), "play");
    releaseAndSettle(player);
}

} // namespace
