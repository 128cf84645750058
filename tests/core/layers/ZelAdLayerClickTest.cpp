/*
 * Plays a one-ad VAST response over simulated HTTP and a simulated clock, then taps the same point
 * of the player view while the ad is up and after it is gone. AdsRecorder drives the ad from its
 * delegate callbacks: a loaded response hands it the manager, the manager's loaded event makes it
 * start playback, and each event name goes into a list the test compares. The ad renders into the
 * ad layer's container, so that layer is built before the request. Opened links are observed
 * through the notification centre, with a headless opener installed as the shared one.
 */
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ads/LinkOpener.hpp"
#include "zel/platform/ads/VastClient.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/testing/SimMediaFixture.hpp"
#include "zel/testing/component/LayerTestSupport.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
namespace ads = zel::platform::ads;
namespace ui = zel::platform::ui;

namespace {

// Serves as delegate of both the loader and the manager, so one object follows the ad from
// response to click. The failure callbacks are empty: a failed load shows up as missing entries in
// events, which the ASSERT on loaded and started catches.
class AdsRecorder : public ads::AdsLoaderDelegate, public ads::AdsManagerDelegate {
public:
    void adsLoaderDidLoad(ads::AdsLoader&, const ads::AdsLoadedData& data) override {
        manager = data.adsManager;
        // self must be set before the request goes out: lock() on an empty weak pointer yields
        // null, and the manager's events would not reach this recorder. Keeping it weak stops the
        // recorder from owning itself.
        manager->setDelegate(self.lock());
        manager->initialize({});
    }
    void adsLoaderDidFail(ads::AdsLoader&, const std::shared_ptr<const ads::AdsRequest>&,
                          const ads::AdError&) override {}
    void adsManagerDidReceiveAdEvent(ads::AdsManager& m, const ads::AdEvent& event) override {
        events.push_back(ads::toString(event.type));
        if (event.type == ads::AdEventType::loaded)
            m.start();
    }
    void adsManagerDidReceiveAdError(ads::AdsManager&, const ads::AdError&) override {}
    void adsManagerDidRequestContentPause(ads::AdsManager&) override {}
    void adsManagerDidRequestContentResume(ads::AdsManager&) override {}

    std::weak_ptr<AdsRecorder> self;
    std::shared_ptr<ads::AdsManager> manager;
    std::vector<std::string> events;
};

class ZelAdLayerClickTest : public zel::test::SimMediaTest {
protected:
    // The shared opener outlives a single test, so it is cleared in the destructor, which also
    // runs when an ASSERT ends the test early.
    ~ZelAdLayerClickTest() override { zel::platform::ads::LinkOpener::setShared(nullptr); }
};

} // namespace

// The ad layer lies above the control layer: a viewer's tap on the playing ad is the ad's click,
// and the controls beneath never see it.
TEST_F(ZelAdLayerClickTest, ATapOnThePlayingAdIsItsClickNotTheControls) {
    const std::string adMedia = "http://m.example/ad.mp4";
    sim.http().reply("GET", "http://t.example", 204);
    sim.http().reply(
        "GET", "http://ads.example/tag.xml", 200,
        "<VAST version=\"4.1\"><Ad id=\"a\"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle>"
        "<Impression>http://t.example/imp</Impression><Creatives><Creative><Linear>"
        "<Duration>00:00:10</Duration><VideoClicks><ClickThrough>https://adv.example/"
        "</ClickThrough><ClickTracking>http://t.example/click</ClickTracking></VideoClicks>"
        "<MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\">" +
            adMedia +
            "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad>"
            "</VAST>");
    ads::LinkOpener::setShared(ads::LinkOpener::headless());
    std::vector<std::string> opened;
    platform::NotificationCenter::defaultCenter().addObserver(
        ads::LinkOpener::openRequestNotification, nullptr, [&](const platform::Notification& n) {
            opened.push_back(std::any_cast<std::string>(n.userInfo.at(ads::LinkOpener::urlKey)));
        });

    auto layers = ZelLayerManager::create();
    layers->playerView()->setFrame({0, 0, 375, 211});
    auto controls = zel::test::RecordingLayer::create("controls");
    int controlTaps = 0;
    auto controlTap = ui::TapGestureRecognizer::create();
    controlTap->addAction([&](ui::GestureRecognizer&) { ++controlTaps; });
    controls->addGestureRecognizer(controlTap);
    layers->insert(controls, ZelLayerType::defaultControlLayer);
    auto adLayer = ZelAdLayer::create();
    layers->insert(adLayer, ZelLayerType::ad, false);

    auto recorder = std::make_shared<AdsRecorder>();
    recorder->self = recorder;
    auto loader = std::make_shared<ads::VastClient>()->makeLoader();
    loader->setDelegate(recorder);
    auto request = std::make_shared<ads::AdsRequest>();
    request->adTagUrl = "http://ads.example/tag.xml";
    request->displayContainer = ads::AdDisplayContainer::create(adLayer->adContainer());
    loader->requestAds(request);
    // One simulated second covers the request and the start of playback, and leaves the 10-second
    // ad still running when the tap comes.
    sim.advance(1.0);
    layers->playerView()->layoutIfNeeded();
    ASSERT_EQ(recorder->events, (std::vector<std::string>{"loaded", "started"}));

    ui::TouchSimulator touch(layers->playerView());
    // (187, 105) is about the middle of the 375 by 211 player view.
    touch.tap({187, 105});
    sim.runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{"https://adv.example/"});
    // One tap adds two events, because the click also pauses the ad.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"loaded", "started", "clicked", "paused"}));
    EXPECT_EQ(sim.http().requestsTo("GET", "http://t.example/click").size(), 1u);
    EXPECT_EQ(controlTaps, 0);

    // Once the slot is over and its layer gone, the same tap reaches the controls.
    recorder->manager->destroy();
    layers->removeLayers(ZelLayerType::ad, false);
    sim.advance(1.0);
    touch.tap({187, 105});
    EXPECT_EQ(controlTaps, 1);
}
