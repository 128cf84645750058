/*
 * Plays an HLS stream with timed tags from a loopback server through a whole media session and
 * checks what an ad key in a tag sets off. The key is appended to the configured trigger URL, the
 * JSON reply is turned into ad items, and the recording provider keeps them for the assertions.
 * Each stage is polled for before the next begins: a valid asset, an active session, then playback
 * past the last tag.
 */
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/providers/ZelAdvertisementProviderBase.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsId3TestMedia.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

using namespace zel;
using namespace zel::platform::av;

namespace {

/// Takes every slot the session hands over and plays nothing.
class RecordingAdProvider : public ZelAdvertisementProviderBase {
public:
    std::vector<std::vector<ZelAdvertisementItem>> requests;
    bool isAdTypeSupported(std::string_view) const override { return true; }
    // The completion is never called, so the session hears nothing back about these ads. The items
    // are copied because the reference need not outlive the call.
    void request(const std::vector<ZelAdvertisementItem>& items, Completion) override {
        requests.push_back(items);
    }
};

// The ad key of the stream's tag, every reserved character percent-encoded.
const std::string kTriggerPath = "/trigger/break%20one%26x%3D1%2F2";

} // namespace

TEST(TimedMetaDataOverGstreamer, AnAdKeyInTheStreamBecomesOneRequestAndInVideoItems) {
    zel::test::GstTestPlatform gst(zel::test::HlsId3TestMedia::folder());
    auto& server = *gst.server;
    // Registered before playback so that the first request already finds its answer. The path
    // decodes to the key "break one&x=1/2"; a slash left unencoded would make it a different path
    // and miss this reply.
    server.reply("GET", kTriggerPath, 200,
                 R"({"trigger":{"slots":[{"id":"midroll-a","url":"https://ads.example/a",)"
                 R"("time":120,"loop":true},{"id":"midroll-b"}]},"activeSlots":2})");
    auto layerManager = ZelLayerManager::create();
    auto waitUntil = [&](const std::function<bool()>& done, double seconds) {
        return gst.waitUntil(done, seconds);
    };

    auto config = ZelPlayerConfig::create(server.url("/id3/index.m3u8"));
    config->advertisement()->enabled = true;
    config->advertisement()->triggerUrlPath = server.url("/trigger/");
    ZelStreamUrlProviderFactory urls;
    auto asset = ZelURLAsset::create(config, urls);
    asset->refresh();
    ASSERT_TRUE(waitUntil([&] { return asset->state()->value().isValid(); }, 5));
    ZelAdvertisementProviderFactory ads;
    auto provider = std::make_shared<RecordingAdProvider>();
    // The factory function returns the same shared instance on each call, so the test looks at the
    // very provider the session uses.
    ads.map[ZelAdvertisementClient::ima] = [provider] { return provider; };
    ZelDRMProviderFactory drm;
    ZelAnalyticsFactory analytics;
    auto session =
        ZelMediaSession::create(asset, config, ads, drm, analytics, layerManager, std::nullopt);
    session->initialize();
    ASSERT_TRUE(waitUntil([&] { return session->state()->isActive(); }, 15))
        << toString(*session->state());
    session->play();

    // The tag at 2 s names the ad key; the one at 3 s has none.
    ASSERT_TRUE(waitUntil([&] { return !provider->requests.empty(); }, 15))
        << "position " << session->streamData()->positionSeconds() << ", requests "
        << server.requests().size();
    // Playing past 4.5 s takes the stream beyond the tag at 3 s, so a request wrongly caused by
    // that one would show in the counts below.
    ASSERT_TRUE(waitUntil([&] { return session->streamData()->positionSeconds() > 4.5f; }, 10));
    EXPECT_EQ(server.requestsTo("GET", kTriggerPath).size(), 1u);
    // Counts by prefix as well as by exact path, which also catches an empty or differently
    // encoded key. A comparison adds 0 or 1.
    int triggerRequests = 0;
    for (const auto& request : server.requests())
        triggerRequests += request.path.rfind("/trigger/", 0) == 0;
    EXPECT_EQ(triggerRequests, 1);
    ASSERT_EQ(provider->requests.size(), 1u);
    const auto& slot = provider->requests.front();
    ASSERT_EQ(slot.size(), 2u);
    // The reply's time of 120 and loop of true are not carried over: an inVideo item is expected
    // with 0 and false. The second slot has no url, which becomes nullopt.
    EXPECT_EQ(slot[0], (ZelAdvertisementItem{ZelAdSlotType::inVideo, "midroll-a", 0, false,
                                             "https://ads.example/a"}));
    EXPECT_EQ(slot[1],
              (ZelAdvertisementItem{ZelAdSlotType::inVideo, "midroll-b", 0, false, std::nullopt}));

    // The session goes first because it was created with the asset and the layer manager; the
    // platform with its server stops last.
    session->close();
    session.reset();
    asset->release();
    asset.reset();
    layerManager->release();
    gst.stop();
}
