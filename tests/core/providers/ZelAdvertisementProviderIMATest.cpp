/*
 * Runs ZelAdvertisementProviderIMA against scripted ad answers on a simulated platform and checks
 * what the delegate, the completion callback and the ad layer get to see. A test scripts an answer
 * per ad tag URL, requests a slot of items and then moves the clock with sim.advance, which is
 * what lets ads load, play and finish. Across the tests a slot counts as one unit: its items are
 * requested in turn, a start is reported once at most, and one end closes it. The fixture's
 * recorded state is what the assertions read, so scripts have to be in place before the request
 * that needs them.
 */
#include "zel/providers/ZelAdvertisementProviderIMA.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/component/RecordingAdProviderDelegate.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ads;
using Items = std::vector<ZelAdvertisementItem>;

namespace {

ZelAdvertisementItem item(std::string id, std::int64_t time = 0) {
    ZelAdvertisementItem ad;
    ad.slotType = ZelAdSlotType::preroll;
    ad.id = id;
    ad.time = time;
    ad.url = "https://ads.example/" + id;
    return ad;
}

class IMAProviderTest : public ::testing::Test {
protected:
    IMAProviderTest() {
        provider->setDelegate(delegate);
        provider->setAdLayer(adLayer);
    }
    // The body runs before the members are destroyed, so the provider is closed while the
    // platform, the delegate and the ad layer still exist.
    ~IMAProviderTest() override { provider->close(); }

    ScriptedAdsBackend& ads() { return sim.ads(); }
    // Answers are keyed by the ad tag URL, so the item must have one: the optional is dereferenced
    // without a check.
    void script(const ZelAdvertisementItem& ad, ScriptedAdTag tag = {}) {
        ads().script(*ad.url, std::move(tag));
    }
    static ScriptedAdTag failing() {
        ScriptedAdTag tag;
        tag.loadError = AdError{AdErrorCode::noAds, "none"};
        return tag;
    }
    // Records the provider's state at the moment the completion is called, not just that it was
    // called. This lets a test tell a completion that comes while the state is still ad from one
    // that comes in playback.
    void request(const Items& items) {
        provider->request(items, [this] {
            completions.push_back(provider->state() == ZelAdvertisementState::ad ? "ad"
                                                                                 : "playback");
        });
    }

    // Stays the first member: members are built in this order and destroyed in reverse, so the
    // platform is there before the provider is made and outlives it.
    zel::test::SimPlatform sim;
    std::shared_ptr<ZelAdvertisementProviderIMA> provider =
        std::make_shared<ZelAdvertisementProviderIMA>();
    std::shared_ptr<zel::test::RecordingAdProviderDelegate> delegate =
        std::make_shared<zel::test::RecordingAdProviderDelegate>();
    std::shared_ptr<ZelAdLayer> adLayer = ZelAdLayer::create();
    std::vector<std::string> completions;
};

} // namespace

// An id counts when it contains "preroll", "midroll" or "postroll" in lower case at any position.
// "xpreroll-1" passes, while "pre-roll" fails because the hyphen breaks the word.
TEST_F(IMAProviderTest, SupportsIdsNamingASlotKindAnywhereCaseSensitively) {
    const std::pair<const char*, bool> cases[] = {
        {"preroll", true},    {"xpreroll-1", true}, {"my-midroll", true},
        {"postroll_2", true}, {"Preroll", false},   {"MIDROLL", false},
        {"pre-roll", false},  {"", false},          {"invideo", false}};
    for (const auto& [id, supported] : cases)
        EXPECT_EQ(provider->isAdTypeSupported(id), supported) << id;
    EXPECT_EQ(ZelAdvertisementProviderIMA::client, ZelAdvertisementClient::ima);
    EXPECT_EQ(provider->state(), ZelAdvertisementState::playback);
}

TEST_F(IMAProviderTest, AnEmptySlotEndsAtOnceWithoutItsCompletion) {
    // The clock is not moved in this test, so the single end with an empty list has to be reported
    // inside the request call itself.
    request({});
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_TRUE(delegate->ended[0].empty());
    EXPECT_TRUE(delegate->started.empty());
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(provider->state(), ZelAdvertisementState::playback);
    EXPECT_TRUE(ads().requests.empty());
}

// Each row: what each of three ad tags yields, then what the delegate hears.
TEST_F(IMAProviderTest, ASlotPlaysItsItemsOneAfterAnother) {
    struct Row {
        const char* name;
        bool loads[3];
        // Starts are counted per slot, not per item: three items that all play still give 1.
        std::size_t starts;
        std::size_t endItem; // index of the single item the end reports
    };
    // The end names the last item whether or not it loaded, so endItem is 2 in each row, even
    // where nothing played.
    const Row rows[] = {
        {"all play", {true, true, true}, 1, 2},
        {"the second fails to load", {true, false, true}, 1, 2},
        {"the last fails to load", {true, true, false}, 1, 2},
        {"none loads", {false, false, false}, 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the records of the previous row are cleared first. The
        // row name in the item ids keeps the tag URLs apart, so an answer scripted for one row
        // cannot serve another.
        delegate->started.clear();
        delegate->ended.clear();
        completions.clear();
        ads().log.clear();
        ads().requests.clear();
        const Items items = {item(std::string("preroll-a-") + row.name),
                             item(std::string("preroll-b-") + row.name),
                             item(std::string("preroll-c-") + row.name)};
        for (int i = 0; i < 3; ++i) {
            ScriptedAdTag tag;
            tag.ads[0].duration = 5.0;
            script(items[i], row.loads[i] ? tag : failing());
        }
        request(items);
        // Three ads of 5 seconds need 15 seconds of playing, which leaves plenty of the 60 for
        // loading.
        sim.advance(60.0);
        ASSERT_EQ(ads().requests.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ads().requests[i]->adTagUrl, items[i].url);
        ASSERT_EQ(delegate->started.size(), row.starts);
        if (row.starts) {
            // The start lists the whole slot, including items that fail to load later on.
            EXPECT_EQ(delegate->started[0], items);
        }
        ASSERT_EQ(delegate->ended.size(), 1u);
        EXPECT_EQ(delegate->ended[0], Items{items[row.endItem]});
        EXPECT_EQ(delegate->stateAtEnd, ZelAdvertisementState::playback);
        // When something played, the completion still sees the state ad, while the delegate sees
        // playback at the end. The completion therefore has to run before the state changes back
        // and the end is reported.
        EXPECT_EQ(completions, std::vector<std::string>{row.starts ? "ad" : "playback"});
        EXPECT_EQ(provider->state(), ZelAdvertisementState::playback);
        EXPECT_FALSE(provider->currentAdItem());
    }
}

TEST_F(IMAProviderTest, AnAdErrorWhilePlayingEndsTheItemLikeItsEnd) {
    const Items items = {item("preroll-1"), item("preroll-2")};
    ScriptedAdTag broken;
    broken.ads[0].failAt = 2.0;
    script(items[0], broken);
    script(items[1]);
    request(items);
    sim.advance(1.0);
    EXPECT_EQ(provider->state(), ZelAdvertisementState::ad);
    // The clock is now at 3 seconds, past the failure at 2. The second tag has been requested, but
    // the slot is still open, so no end may have been reported.
    sim.advance(2.0);
    EXPECT_EQ(ads().requests.size(), 2u);
    EXPECT_TRUE(delegate->ended.empty());
    sim.advance(20.0);
    ASSERT_EQ(delegate->started.size(), 1u);
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_EQ(delegate->ended[0], Items{items[1]});
}

TEST_F(IMAProviderTest, StopWhileTheSecondOfThreePlaysEndsTheSlot) {
    const Items items = {item("preroll-1"), item("preroll-2"), item("preroll-3")};
    for (const auto& ad : items)
        script(ad);
    request(items);
    sim.advance(12.0); // the first is over, the second plays
    ASSERT_EQ(ads().managers.size(), 2u);
    provider->stop();
    EXPECT_TRUE(delegate->ended.empty()); // on a later turn of the loop
    sim.runUntilIdle();
    EXPECT_TRUE(ads().managers[1]->isDestroyed());
    EXPECT_EQ(completions, std::vector<std::string>{"ad"});
    ASSERT_EQ(delegate->ended.size(), 1u);
    // The end lists the item that was playing and those still waiting. With the second of three
    // playing, that is the second and the third.
    EXPECT_EQ(delegate->ended[0], (Items{items[1], items[2]}));
    EXPECT_EQ(provider->state(), ZelAdvertisementState::playback);
    // A long wait shows that stopping is final: the third item is not requested and no second end
    // follows.
    sim.advance(60.0);
    EXPECT_EQ(ads().requests.size(), 2u);
    EXPECT_EQ(delegate->ended.size(), 1u);
}

// Covers both idle cases, before the first slot and after a finished one. The count stays at the 1
// that the slot itself reported.
TEST_F(IMAProviderTest, StopWithoutARunningSlotReportsNothing) {
    provider->stop();
    sim.runUntilIdle();
    script(item("preroll-1"));
    request({item("preroll-1")});
    sim.advance(30.0);
    ASSERT_EQ(delegate->ended.size(), 1u);
    provider->stop();
    sim.runUntilIdle();
    EXPECT_EQ(delegate->ended.size(), 1u);
}

TEST_F(IMAProviderTest, WithoutAnAdLayerAdsGoToADetachedView) {
    // The request must still carry a container, one that has no superview and is not the earlier
    // layer's, and the slot must still run to its end.
    provider->setAdLayer(nullptr);
    script(item("preroll-1"));
    request({item("preroll-1")});
    ASSERT_EQ(ads().requests.size(), 1u);
    const auto& container = ads().requests[0]->displayContainer->adContainer();
    ASSERT_TRUE(container);
    EXPECT_NE(container, adLayer->adContainer());
    EXPECT_FALSE(container->superview());
    sim.advance(30.0);
    EXPECT_EQ(delegate->ended.size(), 1u);
}

TEST_F(IMAProviderTest, AdsGoToTheAdLayersContainerAndTheSpinnerStopsWhenOneBegins) {
    script(item("preroll-1"));
    request({item("preroll-1")});
    ASSERT_EQ(ads().requests.size(), 1u);
    EXPECT_EQ(ads().requests[0]->displayContainer->adContainer(), adLayer->adContainer());
    // The spinner is looked up as the last subview of the ad layer, so a view added after it would
    // make the cast yield null.
    auto spinner =
        std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(adLayer->subviews().back());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    sim.advance(1.0);
    EXPECT_FALSE(spinner->isAnimating());
    // The whole sequence is compared, so order matters: initialize follows the loaded response,
    // and start waits for the manager's own loaded event.
    EXPECT_EQ(ads().log,
              (std::vector<std::string>{"request https://ads.example/preroll-1",
                                        "loaded https://ads.example/preroll-1", "initialize",
                                        "event loaded", "start", "event started"}));
}

TEST_F(IMAProviderTest, TheContentPlayheadIsTheCurrentItemsTime) {
    EXPECT_EQ(provider->currentTime(), 0.0);
    auto mid = item("midroll-1", 42);
    script(mid);
    request({mid});
    ASSERT_EQ(ads().requests.size(), 1u);
    // The request holds the playhead weakly. Locking it here keeps it alive, so it can be read
    // again after the slot is over, when it falls back to 0.
    auto playhead = ads().requests[0]->contentPlayhead.lock();
    ASSERT_TRUE(playhead);
    EXPECT_EQ(playhead->currentTime(), 42.0);
    sim.advance(30.0);
    EXPECT_EQ(playhead->currentTime(), 0.0);
}

TEST_F(IMAProviderTest, ReturningToTheForegroundResumesTheManager) {
    platform::Notification active;
    active.name = platform::ui::Application::didBecomeActiveNotification;
    platform::NotificationCenter::defaultCenter().post(active); // no manager: nothing
    script(item("preroll-1"));
    request({item("preroll-1")});
    sim.advance(1.0);
    // Pausing the manager directly leaves it paused without the provider's doing, so only the
    // notification can explain that it runs again.
    ads().managers[0]->pause();
    platform::NotificationCenter::defaultCenter().post(active);
    EXPECT_FALSE(ads().managers[0]->isPaused());
    // After close the notification must no longer reach the manager, so the pause that follows has
    // to last.
    provider->close();
    ads().managers[0]->pause();
    platform::NotificationCenter::defaultCenter().post(active);
    EXPECT_TRUE(ads().managers[0]->isPaused());
}

// A new loaded response replaces the manager of the previous one, which is destroyed.
TEST_F(IMAProviderTest, ANewResponseDestroysThePreviousManager) {
    const Items items = {item("preroll-1"), item("preroll-2")};
    script(items[0]);
    script(items[1]);
    request(items);
    // At 11 seconds the first ad is over and the second response has been loaded, which is why
    // there are two managers.
    sim.advance(11.0);
    ASSERT_EQ(ads().managers.size(), 2u);
    EXPECT_TRUE(ads().managers[0]->isDestroyed());
    EXPECT_FALSE(ads().managers[1]->isDestroyed());
    EXPECT_EQ(provider->adsManager(), ads().managers[1]);
}

// A request while a slot runs ends that slot first: its completion and end are reported and
// its manager can no longer play or report.
TEST_F(IMAProviderTest, ARequestDuringASlotEndsThatSlotFirst) {
    const Items first = {item("midroll-1"), item("midroll-2")};
    const Items second = {item("postroll-1")};
    for (const auto& ad : {first[0], first[1], second[0]})
        script(ad);
    std::vector<std::string> order;
    provider->request(first, [&] { order.push_back("first done"); });
    sim.advance(1.0);
    ASSERT_EQ(delegate->started.size(), 1u);
    provider->request(second, [&] { order.push_back("second done"); });
    // No time has passed since the second request, so the first slot is ended inside that call.
    // This differs from stop, which reports on a later turn of the loop.
    EXPECT_EQ(order, std::vector<std::string>{"first done"});
    ASSERT_EQ(delegate->ended.size(), 1u);
    // The first item was still playing, so the end lists both items of the slot.
    EXPECT_EQ(delegate->ended[0], first);
    EXPECT_TRUE(ads().managers[0]->isDestroyed());
    sim.advance(60.0);
    // The first slot's second item was never requested; the new slot ran on its own.
    EXPECT_EQ(ads().requests.size(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"first done", "second done"}));
    ASSERT_EQ(delegate->started.size(), 2u);
    EXPECT_EQ(delegate->started[1], second);
    ASSERT_EQ(delegate->ended.size(), 2u);
    EXPECT_EQ(delegate->ended[1], second);
}

// An answer to a request the provider no longer waits for is dropped.
TEST_F(IMAProviderTest, ALateAnswerToAnEarlierRequestIsDropped) {
    ScriptedAdTag slow;
    slow.loadDelay = 5.0;
    script(item("preroll-slow"), slow);
    script(item("preroll-fast"));
    provider->request({item("preroll-slow")}, nullptr);
    // This request replaces the slow one, whose answer is still 5 seconds away.
    provider->request({item("preroll-fast")}, nullptr);
    sim.advance(60.0);
    // Both responses create a manager, in order of arrival: index 0 belongs to the fast request
    // and index 1 to the slow one.
    ASSERT_EQ(ads().managers.size(), 2u);
    // The slow response arrived after the fast one: nobody started it.
    EXPECT_EQ(provider->adsManager(), ads().managers[0]);
    ASSERT_EQ(delegate->started.size(), 1u);
    EXPECT_EQ(delegate->started[0], Items{item("preroll-fast")});
}
