#include "zel/providers/ZelAdvertisementProviderIMA.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/RecordingCastChannel.hpp"
#include "zel/testing/component/SessionTestSupport.hpp"
#include "zel/testing/component/ZelMediaSessionTestPeer.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <algorithm>

using namespace zel;
using namespace zel::platform::av;
using zel::test::PlayerTest;
using zel::test::ScriptedAdProvider;

namespace {

class ConnectedCast : public ZelChromeCastConnection {
public:
    ZelCastState castState() const override { return ZelCastState::connected; }
};

/// A receiver that answers play and pause with the signals a cast channel sends.
class ReceiverChannel : public zel::test::RecordingCastChannel {
public:
    void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override {
        RecordingCastChannel::activate(streamData);
        commands.push_back("activate");
    }
    void play() override {
        RecordingCastChannel::play();
        if (auto d = delegate())
            d->didReceivePlaySignal();
    }
    void pause() override {
        RecordingCastChannel::pause();
        if (auto d = delegate())
            d->didReceivePauseSignal();
    }
};

ZelAdvertisementItem adItem(ZelAdSlotType slot, std::string id) {
    ZelAdvertisementItem ad;
    ad.slotType = slot;
    ad.id = std::move(id);
    return ad;
}

class CastAdSlotTest : public PlayerTest {
protected:
    std::shared_ptr<ReceiverChannel> receiver = std::make_shared<ReceiverChannel>();
    ZelAdvertisementProviderFactory::Maker previousAds;

    CastAdSlotTest() {
        ZelChromeCastConnection::setMaker([] { return std::make_shared<ConnectedCast>(); });
        ZelChromeCastPlaybackChannel::setMaker(
            [this](auto, auto, auto, auto) -> std::shared_ptr<ZelChromeCastPlaybackChannel> {
                return receiver;
            });
        auto& ads = ZelPlayerBuilder::shared().advertisementProviderFactory->map;
        if (auto found = ads.find(ZelAdvertisementClient::ima); found != ads.end())
            previousAds = found->second;
        ZelPlayerBuilder::shared().addAdvertisementProvider<ScriptedAdProvider>();
    }
    ~CastAdSlotTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
        auto& ads = ZelPlayerBuilder::shared().advertisementProviderFactory->map;
        if (previousAds)
            ads[ZelAdvertisementClient::ima] = previousAds;
        else
            ads.erase(ZelAdvertisementClient::ima);
    }
};

} // namespace

// While the cast channel plays no ad slot runs: the clock does not start, the pre-roll lets
// the receiver play at once and the end of the item completes the session at once.
TEST_F(CastAdSlotTest, NoSlotWhileTheCastChannelIsSelected) {
    auto config = vodConfig();
    config->advertisement()->enabled = true;
    config->advertisement()->adItems = {adItem(ZelAdSlotType::inVideo, "mid"),
                                        adItem(ZelAdSlotType::postroll, "post")};
    auto player = inlinePlayer(config);
    player->start();
    sim.advance(1.0);
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(session);
    // The first play signal found the cast session and handed the stream over.
    auto selected = session->selectedSessionController();
    ASSERT_TRUE(selected);
    ASSERT_EQ(selected->type(), ZelMediaPlaybackChannelType::chromeCast);
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    sim.advance(5.0);
    auto& ads = static_cast<ScriptedAdProvider&>(*session->advertisementProvider());
    EXPECT_TRUE(ads.requests.empty());

    config->advertisement()->adItems.push_back(adItem(ZelAdSlotType::preroll, "pre"));
    receiver->pause();
    receiver->commands.clear();
    player->play();
    EXPECT_EQ(receiver->commands, std::vector<std::string>{"play"});
    EXPECT_TRUE(ads.requests.empty());
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));

    receiver->delegate()->didReceiveItemReachedEndSignal();
    EXPECT_TRUE(session->state()->isCompleted());
    EXPECT_TRUE(ads.requests.empty());
    EXPECT_FALSE(player->controlLayer(ZelLayerType::ad));
    EXPECT_EQ(config->advertisement()->adItems.size(), 3u);
    releaseAndSettle(player);
}

// A pre-roll that is asked for but has not begun when the stream goes to the receiver is
// called off with the handover: its ad layer goes, the content goes on on the receiver, and
// the ad never starts to pause it there.
TEST_F(CastAdSlotTest, APrerollNotYetStartedEndsWithTheHandover) {
    ZelPlayerBuilder::shared().addAdvertisementProvider<ZelAdvertisementProviderIMA>();
    const std::string tag = "https://ads.example/preroll-slow.xml";
    platform::ads::ScriptedAdTag slow;
    slow.loadDelay = 3.0;
    sim.ads().script(tag, slow);
    auto config = vodConfig();
    config->advertisement()->enabled = true;
    auto preroll = adItem(ZelAdSlotType::preroll, "preroll-slow");
    preroll.url = tag;
    config->advertisement()->adItems = {preroll};
    auto player = inlinePlayer(config);
    player->start();
    sim.advance(1.0);
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(session);
    ASSERT_EQ(sim.ads().requests.size(), 1u);
    ASSERT_TRUE(player->controlLayer(ZelLayerType::ad));
    ASSERT_EQ(session->advertisementProvider()->state(), ZelAdvertisementState::playback);

    player->setIsMaster(true); // the master finds the cast session and hands over
    auto selected = session->selectedSessionController();
    ASSERT_TRUE(selected);
    ASSERT_EQ(selected->type(), ZelMediaPlaybackChannelType::chromeCast);
    sim.advance(10.0);
    EXPECT_FALSE(player->controlLayer(ZelLayerType::ad));
    EXPECT_EQ(session->advertisementProvider()->state(), ZelAdvertisementState::playback);
    EXPECT_EQ(std::count(receiver->commands.begin(), receiver->commands.end(), "pause"), 0)
        << testing::PrintToString(receiver->commands);
    EXPECT_EQ(receiver->commands.back(), "play") << testing::PrintToString(receiver->commands);
    releaseAndSettle(player);
}
