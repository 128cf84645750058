#include "zel/platform/ads/VastClient.hpp"
#include "zel/providers/ZelAdvertisementProviderIMA.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/SessionTestSupport.hpp"
#include "zel/testing/component/ZelMediaSessionTestPeer.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::av;
using namespace zel::test;

namespace {

using Events = std::vector<std::string>;
using Items = std::vector<ZelAdvertisementItem>;

ZelAdvertisementItem item(ZelAdSlotType slot, std::string id, std::int64_t time = 0,
                          bool loop = false) {
    ZelAdvertisementItem ad;
    ad.slotType = slot;
    ad.id = std::move(id);
    ad.time = time;
    ad.loop = loop;
    ad.url = "https://ads.example/" + ad.id + ".xml";
    return ad;
}

class AdSlotTest : public SessionTest {
protected:
    AdSlotTest() {
        useScriptedAds();
        config->advertisement()->enabled = true;
    }
    Items& adItems() { return config->advertisement()->adItems; }
    bool adLayerStacked() const { return layerManager->layers(ZelLayerType::ad).has_value(); }
    static SimMediaScript clip(double duration) {
        SimMediaScript script;
        script.duration = duration;
        return script;
    }
    /// Plays `script` (seeking first when told) through nine seconds of waiting and five of
    /// playback: the item at 8 s is not due yet. Seven more seconds of playback make it due
    /// (each wait loses the second under way, as a pause does).
    void expectSlotAtEightSecondsAfterNineOfWaiting(const SimMediaScript& script, bool seek) {
        const auto at8 = item(ZelAdSlotType::inVideo, "v8", 8);
        adItems() = {at8};
        start(script);
        // The load's own seek to the start lands first.
        sim.advance(script.seekDelay + 1.0);
        playing();
        if (seek) {
            session->seek(0.5, nullptr, nullptr);
            sim.runUntilIdle();
        }
        sim.advance(14.0);
        EXPECT_TRUE(ads().requests.empty());
        EXPECT_LE(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 5);
        sim.advance(7.0);
        ASSERT_EQ(ads().requests.size(), 1u);
        EXPECT_EQ(ads().requests[0], Items{at8});
    }
};

} // namespace

TEST_F(AdSlotTest, APrerollPlaysBeforeTheContentAndIsConsumed) {
    const auto first = item(ZelAdSlotType::preroll, "p1");
    const auto looping = item(ZelAdSlotType::preroll, "p2", 0, true);
    const auto later = item(ZelAdSlotType::inVideo, "v1", 30);
    adItems() = {first, later, looping};
    start(clip(60.0));
    session->play();
    ASSERT_EQ(ads().requests.size(), 1u);
    EXPECT_EQ(ads().requests[0], (Items{first, looping}));
    EXPECT_EQ(adItems(), Items{later}); // a looping item goes like any other
    EXPECT_EQ(layerManager->layers(ZelLayerType::ad),
              std::vector<platform::ui::ViewPtr>{ZelMediaSessionTestPeer::adLayer(*session)});
    sim.advance(1.0);
    EXPECT_EQ(player()->rate(), 0.0);

    observer->events.clear();
    ads().startSlot();
    sim.runUntilIdle();
    EXPECT_EQ(ZelMediaSessionTestPeer::adLayer(*session)->backgroundColor(),
              platform::ui::Color::black());
    EXPECT_EQ(state(), "active playing");
    // While the ad runs the session's play does nothing.
    session->play();
    sim.runUntilIdle();
    EXPECT_EQ(player()->rate(), 0.0);
    EXPECT_EQ(ads().requests.size(), 1u);

    ads().endSlot();
    sim.advance(1.0);
    EXPECT_FALSE(adLayerStacked());
    EXPECT_EQ(ZelMediaSessionTestPeer::adLayer(*session)->backgroundColor(),
              platform::ui::Color::clear());
    EXPECT_EQ(player()->rate(), 1.0);
    EXPECT_EQ(observer->lifecycle(),
              (Events{"state active playing", "adStart 2", "state active playing", "willPlay",
                      "delegate play", "adEnd 2"}));

    // Later plays, also after the end, find no pre-roll.
    session->pause();
    sim.runUntilIdle();
    session->play();
    sim.runUntilIdle();
    EXPECT_EQ(ads().requests.size(), 1u);
    EXPECT_EQ(player()->rate(), 1.0);
}

TEST_F(AdSlotTest, InVideoSlotsCountSecondsOfPlaybackNotOfWallTime) {
    const auto at30 = item(ZelAdSlotType::inVideo, "v30", 30);
    const auto alsoAt30 = item(ZelAdSlotType::inVideo, "v30b", 30);
    const auto at40 = item(ZelAdSlotType::inVideo, "v40", 40);
    adItems() = {at30, at40, alsoAt30};
    start(clip(600.0));
    playing();
    sim.advance(10.5);
    session->pause();
    sim.runUntilIdle();
    // Paused time and seeks do not count.
    sim.advance(100.0);
    session->seek(0.9, nullptr, nullptr);
    sim.runUntilIdle();
    playing();
    sim.advance(10.5);
    EXPECT_EQ(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 20);

    sim.advance(10.0);
    EXPECT_EQ(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 30);
    EXPECT_TRUE(ads().requests.empty());
    // Due from the tick that reaches time + 1; items due together form one slot, in list order.
    sim.advance(1.0);
    ASSERT_EQ(ads().requests.size(), 1u);
    EXPECT_EQ(ads().requests[0], (Items{at30, alsoAt30}));
    EXPECT_EQ(adItems(), Items{at40});
    EXPECT_TRUE(adLayerStacked());

    // The slot pauses the content and the clock with it; its end resumes both.
    ads().startSlot();
    sim.runUntilIdle();
    EXPECT_EQ(player()->rate(), 0.0);
    EXPECT_FALSE(ZelMediaSessionTestPeer::hasAdTimer(*session));
    sim.advance(15.0);
    EXPECT_EQ(ZelMediaSessionTestPeer::passedPlaybackTime(*session), 31);
    ads().endSlot();
    sim.runUntilIdle();
    EXPECT_EQ(player()->rate(), 1.0);
    sim.advance(10.0);
    ASSERT_EQ(ads().requests.size(), 2u);
    EXPECT_EQ(ads().requests[1], Items{at40});
}

// Time the content spends waiting is not playback: neither a stall for data nor a seek that
// takes long moves the clock, so the slot comes when the content has played its time.
TEST_F(AdSlotTest, InVideoSlotsIgnoreStallsForData) {
    auto script = clip(600.0);
    script.stalls = {{2.0, 6.0}, {4.0, 3.0}};
    expectSlotAtEightSecondsAfterNineOfWaiting(script, false);
}

TEST_F(AdSlotTest, InVideoSlotsIgnoreTheTimeASeekTakes) {
    auto script = clip(600.0);
    script.seekDelay = 9.0;
    expectSlotAtEightSecondsAfterNineOfWaiting(script, true);
}

TEST_F(AdSlotTest, APostrollPlaysAfterTheEndAndThenCompletesTheSession) {
    const auto post = item(ZelAdSlotType::postroll, "post");
    adItems() = {post};
    start(clip(2.0));
    playing();
    observer->events.clear();
    sim.advance(3.0);
    ASSERT_EQ(ads().requests.size(), 1u);
    EXPECT_EQ(ads().requests[0], Items{post});
    EXPECT_EQ(observer->lifecycle(), (Events{"state active paused", "willPause", "delegate pause",
                                             "videoReachedEnd", "delegate end"}));

    ads().startSlot();
    observer->events.clear();
    ads().endSlot();
    sim.runUntilIdle();
    // The item stays at its end: it is not played again.
    EXPECT_EQ(observer->lifecycle(), (Events{"adEnd 1", "state completed", "sessionReachedEnd"}));
    sim.advance(1.0);
    EXPECT_EQ(state(), "completed");
    EXPECT_FALSE(adLayerStacked());
}

// A post-roll that ends while the session is suspended leaves it suspended; `resume` then
// completes the session, as the content is over.
TEST_F(AdSlotTest, APostrollEndedWhileSuspendedCompletesOnResume) {
    adItems() = {item(ZelAdSlotType::postroll, "post")};
    start(clip(2.0));
    playing();
    sim.advance(3.0);
    ASSERT_EQ(ads().requests.size(), 1u);
    ads().startSlot();
    session->suspend({}, false);
    ASSERT_TRUE(state().starts_with("suspended")) << state();
    ads().endSlot();
    sim.advance(1.0);
    EXPECT_TRUE(state().starts_with("suspended")) << state();
    EXPECT_FALSE(adLayerStacked());

    observer->events.clear();
    session->resume(false);
    sim.runUntilIdle();
    EXPECT_EQ(state(), "completed");
    EXPECT_EQ(observer->lifecycle(), (Events{"state completed", "sessionReachedEnd"}));
    EXPECT_EQ(player()->rate(), 0.0);
}

// A provider may end a slot with an empty list (stopped, or nothing to show): the post-roll is
// still over, and the session completes.
TEST_F(AdSlotTest, APostrollEndedWithAnEmptyListStillCompletes) {
    adItems() = {item(ZelAdSlotType::postroll, "post")};
    start(clip(2.0));
    playing();
    sim.advance(3.0);
    ASSERT_EQ(ads().requests.size(), 1u);
    observer->events.clear();
    ads().stop();
    sim.runUntilIdle();
    EXPECT_EQ(observer->lifecycle(), (Events{"adEnd 0", "state completed", "sessionReachedEnd"}));
    sim.advance(1.0);

    // An empty end of a pre-roll does not complete anything.
    session->close();
    asset->release();
    adItems() = {item(ZelAdSlotType::preroll, "pre")};
    start(clip(20.0));
    session->play();
    ads().stop();
    sim.advance(1.0);
    EXPECT_EQ(state(), "active playing");
    EXPECT_EQ(player()->rate(), 1.0);
}

TEST_F(AdSlotTest, WithoutPlayableItemsEverySlotIsEmpty) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"advertising disabled", [&] { config->advertisement()->enabled = false; }},
        {"the no-op provider", [&] { adFactory.map.clear(); }},
        {"ids the provider refuses",
         [&] {
             adFactory.map[ZelAdvertisementClient::ima] = [] {
                 auto provider = std::make_shared<ScriptedAdProvider>();
                 provider->unsupportedIds = {"pre", "mid", "post"};
                 return provider;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useScriptedAds();
        config->advertisement()->enabled = true;
        adItems() = {item(ZelAdSlotType::preroll, "pre"), item(ZelAdSlotType::inVideo, "mid"),
                     item(ZelAdSlotType::postroll, "post")};
        c.arrange();
        start(clip(3.0));
        session->play();
        sim.runUntilIdle();
        EXPECT_EQ(player()->rate(), 1.0);
        sim.advance(4.0);
        EXPECT_EQ(state(), "completed");
        EXPECT_FALSE(adLayerStacked());
        EXPECT_EQ(adItems().size(), 3u);
        session->close();
        asset->release();
    }
}

TEST_F(AdSlotTest, ItemsFromAnAdTagJoinBehindAndAreDueAtTheNextTick) {
    const auto configured = item(ZelAdSlotType::inVideo, "v100", 100);
    adItems() = {configured};
    start(clip(600.0));
    playing();
    sim.advance(5.5);
    const auto tagged = item(ZelAdSlotType::inVideo, "tag", 0);
    observer->events.clear();
    session->adTagTrigger({tagged});
    EXPECT_TRUE(observer->events.empty());
    EXPECT_EQ(adItems(), (Items{configured, tagged}));
    sim.advance(0.5);
    ASSERT_EQ(ads().requests.size(), 1u);
    EXPECT_EQ(ads().requests[0], Items{tagged});
}

// A slot that starts or ends during a suspension leaves the suspension alone; the content goes
// on with `resume`.
TEST_F(AdSlotTest, ASlotDuringASuspensionLeavesItSuspended) {
    const auto mid = item(ZelAdSlotType::inVideo, "mid", 0);
    adItems() = {mid};
    start(clip(600.0));
    playing();
    sim.advance(1.0);
    ASSERT_EQ(ads().requests.size(), 1u);
    session->suspend({}, false);
    ASSERT_EQ(state(), "suspended playOnResume");

    ads().startSlot();
    sim.runUntilIdle();
    EXPECT_EQ(state(), "suspended playOnResume");
    ads().endSlot();
    sim.advance(1.0);
    EXPECT_EQ(state(), "suspended playOnResume");
    EXPECT_EQ(player()->rate(), 0.0);
    EXPECT_FALSE(adLayerStacked());

    session->resume(false);
    sim.runUntilIdle();
    EXPECT_EQ(state(), "active playing");
    EXPECT_EQ(player()->rate(), 1.0);
}

// After a slot in a live stream the position goes back to the same distance behind the live
// edge, which has moved on meanwhile.
TEST_F(AdSlotTest, ALiveSlotEndsAtTheSameDistanceBehindTheLiveEdge) {
    for (const bool adShown : {true, false}) {
        SCOPED_TRACE(adShown ? "ad shown" : "no ad shown");
        adItems() = {item(ZelAdSlotType::inVideo, "mid", 2)};
        start(liveScript());
        playing();
        auto range = session->streamData()->livestreamSeekableRange();
        session->seek((range.duration - 20.0) / range.duration, nullptr, nullptr);
        sim.advance(3.0);
        ASSERT_EQ(ads().requests.size(), 1u);
        const float offset = session->streamData()->livestreamOffset();
        EXPECT_NEAR(offset, 20.0f, 2.0f);
        const auto seeks = player()->seekHistory().size();
        if (adShown)
            ads().startSlot();
        sim.advance(30.0);
        ads().endSlot();
        sim.runUntilIdle();
        range = session->streamData()->livestreamSeekableRange();
        if (adShown) {
            ASSERT_EQ(player()->seekHistory().size(), seeks + 1);
            EXPECT_NEAR(range.start + range.duration - player()->seekHistory().back(), offset,
                        0.01);
        } else {
            EXPECT_EQ(player()->seekHistory().size(), seeks);
        }
        sim.advance(1.0); // the ad layer fades out
        session->close();
        asset->release();
    }
}

// The VAST client with a creative the player cannot play (WebM only): the ad fails with 403
// inside the manager's start, after the manager asked for the content to pause. The slot ends
// with the failure; that late pause request must not start it again and hold the content.
TEST_F(AdSlotTest, AnUnplayableCreativeLeavesTheContentPlaying) {
    platform::ads::AdsBackend::setShared(std::make_shared<platform::ads::VastClient>());
    const std::string vast =
        "<VAST version=\"3.0\"><Ad id=\"webm\"><InLine><Creatives><Creative><Linear>"
        "<Duration>00:00:05</Duration><MediaFiles><MediaFile type=\"video/webm\">"
        "https://ads.example/media/ad.webm</MediaFile></MediaFiles></Linear></Creative>"
        "</Creatives></InLine></Ad></VAST>";
    for (const auto slot : {ZelAdSlotType::preroll, ZelAdSlotType::inVideo}) {
        const bool preroll = slot == ZelAdSlotType::preroll;
        SCOPED_TRACE(preroll ? "pre-roll" : "mid-roll");
        adFactory.map.clear();
        adFactory.add<ZelAdvertisementProviderIMA>();
        auto ad = item(slot, preroll ? "preroll-webm" : "midroll-webm", 2);
        sim.http().reply("GET", *ad.url, 200, vast, {{"Content-Type", "application/xml"}});
        adItems() = {ad};
        start(clip(60.0));
        observer->events.clear();
        playing();
        sim.advance(preroll ? 1.0 : 4.0);
        ASSERT_EQ(sim.http().requestsTo("GET", *ad.url).size(), 1u);
        sim.advance(2.0);

        EXPECT_EQ(session->advertisementProvider()->state(), ZelAdvertisementState::playback);
        EXPECT_FALSE(adLayerStacked());
        EXPECT_EQ(state(), "active playing");
        EXPECT_EQ(player()->rate(), 1.0);
        const auto before = player()->currentTime();
        sim.advance(3.0);
        EXPECT_GT(player()->currentTime(), before + 2.0);
        const auto events = observer->lifecycle();
        EXPECT_EQ(std::count(events.begin(), events.end(), "adEnd 1"), 1)
            << testing::PrintToString(events);
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.starts_with("adStart"); }),
                  0)
            << testing::PrintToString(events);
        // A play from the host still plays.
        session->pause();
        sim.runUntilIdle();
        session->play();
        sim.runUntilIdle();
        EXPECT_EQ(player()->rate(), 1.0);
        sim.advance(1.0);
        session->close();
        asset->release();
    }
}

// A provider may end a slot within the request (the no-op provider does, for every item a
// host's provider accepts and has nothing for): the content plays on, and an observer of the
// slot's end may end the session right there.
TEST_F(AdSlotTest, AProviderEndingTheSlotAtOnceMayEndTheSession) {
    class EndsAtOnce : public ZelAdvertisementProviderBase {
    public:
        bool isAdTypeSupported(std::string_view) const override { return true; }
    };
    for (const bool endSession : {false, true}) {
        SCOPED_TRACE(endSession ? "ended on the slot's end" : "kept");
        adFactory.map[ZelAdvertisementClient::ima] = [] { return std::make_shared<EndsAtOnce>(); };
        adItems() = {item(ZelAdSlotType::preroll, "pre")};
        start(clip(60.0));
        observer->events.clear();
        std::weak_ptr<ZelMediaSession> weak = session;
        observer->onStateChange = nullptr;
        if (endSession) {
            struct Ender : ZelMediaSessionObserver {
                std::function<void()> onEnd;
                void mediaSessionDidEndAdSlot(ZelMediaSession&, const Items&) override { onEnd(); }
            };
            auto ender = std::make_shared<Ender>();
            ender->onEnd = [&] {
                session->close();
                session.reset();
                asset->release();
                asset.reset();
            };
            session->add(ender);
            session->play();
            sim.advance(2.0);
            EXPECT_TRUE(weak.expired());
            EXPECT_EQ(sim.loop().pendingCount(), 0u);
            continue;
        }
        session->play();
        sim.runUntilIdle();
        EXPECT_EQ(observer->lifecycle(),
                  (Events{"state active playing", "willPlay", "delegate play", "adEnd 1"}));
        EXPECT_EQ(player()->rate(), 1.0);
        EXPECT_TRUE(adItems().empty());
        session->close();
        asset->release();
    }
}
