/*
 * Plays ads around HLS content on a real GStreamer pipeline, with loopback servers handing out the
 * VAST documents, media and beacon replies. Each test describes its ad slots in a player config,
 * and AdsSessionOverGst turns that config into an active session and starts it. SlotObserver
 * writes slot events and the content position into one log, which the tests compare entry by entry
 * after the session reports its end. The ad server's request log gives the second view: which
 * beacons or media were fetched, and in what order. Both tests take the session down before
 * stopping the platform.
 */
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/ads/AdsLoader.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelAdvertisementProviderIMA.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/AdTestMedia.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

using namespace zel;

namespace {

/// The session's ad-slot events, and where the content stood at each.
class SlotObserver : public ZelMediaSessionObserver {
public:
    void mediaSessionDidStartAdSlot(ZelMediaSession& session,
                                    const std::vector<ZelAdvertisementItem>& items) override {
        log.push_back("start " + ids(items) + " at " + at(session));
    }
    void mediaSessionDidEndAdSlot(ZelMediaSession& session,
                                  const std::vector<ZelAdvertisementItem>& items) override {
        log.push_back("end " + ids(items) + " at " + at(session));
    }
    void sessionReachedEnd(ZelMediaSession&) override {
        // Logged as well as flagged, so the log also proves that the end came after the last slot.
        log.push_back("session end");
        ended = true;
    }
    // Joins the ids with commas, so items a and b give "a,b". The slots in these tests hold one
    // item each, which leaves the bare id in the log.
    static std::string ids(const std::vector<ZelAdvertisementItem>& items) {
        std::string text;
        for (const auto& item : items)
            text += (text.empty() ? "" : ",") + item.id;
        return text;
    }
    // The cast drops the fraction, so a position of 5.7 is logged as "5". Comparisons between log
    // entries are therefore exact only to the whole second.
    static std::string at(ZelMediaSession& session) {
        return std::to_string(static_cast<int>(session.streamData()->positionSeconds()));
    }
    std::vector<std::string> log;
    bool ended = false;
};

/// A VAST document of one linear ad on the ad media, with a beacon for each moment.
std::string vast(const zel::test::LoopbackServer& ads, const std::string& id) {
    // The path is /b/<id>/<event>, the same form the test registers replies for and later filters
    // the request log by.
    auto beacon = [&](const std::string& event) {
        return "<Tracking event=\"" + event + "\">" + ads.url("/b/" + id + "/" + event) +
               "</Tracking>";
    };
    // The impression URL stands outside TrackingEvents, as VAST has it, but shares the beacon path
    // form, so it can be checked in one sequence with the others.
    return "<VAST version=\"3.0\"><Ad id=\"" + id + "\"><InLine><Impression>" +
           ads.url("/b/" + id + "/impression") +
           "</Impression><Creatives><Creative><Linear><Duration>00:00:03</Duration>"
           "<TrackingEvents>" +
           beacon("start") + beacon("firstQuartile") + beacon("midpoint") +
           beacon("thirdQuartile") + beacon("complete") +
           "</TrackingEvents><MediaFiles><MediaFile delivery=\"streaming\" "
           "type=\"application/x-mpegURL\">" +
           ads.url("/ad/index.m3u8") +
           "</MediaFile></MediaFiles></Linear></Creative>"
           "</Creatives></InLine></Ad></VAST>";
}

// A media session of a configuration whose ads play through the VAST client, made active and
// told to play.
struct AdsSessionOverGst {
    ZelStreamUrlProviderFactory urls;
    ZelAdvertisementProviderFactory adFactory;
    ZelDRMProviderFactory drm;
    ZelAnalyticsFactory analytics;
    // The decltype keeps the member's type equal to whatever create returns.
    decltype(ZelLayerManager::create()) layerManager = ZelLayerManager::create();
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<ZelMediaSession> session;
    std::shared_ptr<SlotObserver> observer = std::make_shared<SlotObserver>();

    // Returns an AssertionResult rather than asserting, so the caller's ASSERT_TRUE stops the test
    // and prints which stage failed. The asset must have a valid stream URL before the session is
    // created from it.
    template <typename Config>
    ::testing::AssertionResult play(zel::test::GstTestPlatform& gst, const Config& config) {
        // The provider is registered before the factory is handed to the session.
        adFactory.add<ZelAdvertisementProviderIMA>();
        asset = ZelURLAsset::create(config, urls);
        asset->refresh();
        if (!gst.waitUntil([&] { return asset->state()->value().isValid(); }, 5))
            return ::testing::AssertionFailure() << "no stream URL";
        session = ZelMediaSession::create(asset, config, adFactory, drm, analytics, layerManager,
                                          std::nullopt);
        // The observer is added before initialize, so no event raised during start-up is missed.
        session->add(observer);
        session->initialize();
        const bool active = gst.waitUntil(
            [&] {
                // The state is optional and may be empty early on; that counts as not yet active
                // and the wait goes on.
                const auto state = session->state();
                return state && std::string(toString(*state)) == "active";
            },
            15);
        if (!active)
            return ::testing::AssertionFailure() << "the session never became active";
        session->play();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// Pre-roll, mid-roll and post-roll play for real around the content: each slot takes over
// the picture, the content goes on where it stood, and the session completes after the
// post-roll. Each ad's beacons arrive in the order of its moments.
TEST(MediaSessionAdsOverGstreamer, PreMidAndPostRollsPlayAroundTheContent) {
    // The platform and ad server are declared before the session holder, so they are destroyed
    // after it, even when an assertion leaves the test early.
    zel::test::GstTestPlatform gst{zel::test::HlsTestMedia::folder()};
    zel::test::LoopbackServer ads;
    ads.serveFolder(zel::test::AdTestMedia::folder());
    for (const char* id : {"preroll-1", "midroll-1", "postroll-1"}) {
        // Each document sits at /vast/<id>.xml, the URL that the item lambda below builds from the
        // same id.
        ads.reply("GET", std::string("/vast/") + id + ".xml", 200, vast(ads, id),
                  {{"Content-Type", "application/xml"}});
        // A beacon needs no content, only an answer; the request itself is what the test reads
        // back.
        for (const char* event :
             {"impression", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete"})
            ads.reply("GET", std::string("/b/") + id + "/" + event, 204);
    }
    // The ads play through the VAST client, the default the platform installs.

    auto config = ZelPlayerConfig::create(gst.server->url("/vod/index.m3u8"));
    auto advertisement = config->advertisement();
    advertisement->enabled = true;
    // The time matters for the in-video slot, in content seconds. Pre-roll and post-roll keep the
    // default of 0, their place being given by the slot type.
    auto item = [&](ZelAdSlotType slot, const char* id, std::int64_t time = 0) {
        ZelAdvertisementItem ad;
        ad.slotType = slot;
        ad.id = id;
        ad.time = time;
        ad.url = ads.url(std::string("/vast/") + id + ".xml");
        return ad;
    };
    advertisement->adItems = {item(ZelAdSlotType::preroll, "preroll-1"),
                              item(ZelAdSlotType::inVideo, "midroll-1", 5),
                              item(ZelAdSlotType::postroll, "postroll-1")};

    AdsSessionOverGst run;
    ASSERT_TRUE(run.play(gst, config));
    auto& session = run.session;
    auto& observer = run.observer;
    // The limit covers the content and three ads in real time. On a timeout the log is printed,
    // which shows the slot that was reached last.
    ASSERT_TRUE(gst.waitUntil([&] { return observer->ended; }, 80))
        << testing::PrintToString(observer->log);

    // Three start and end pairs plus the session end make seven. This is asserted first because
    // the lines below index into the log.
    ASSERT_EQ(observer->log.size(), 7u) << testing::PrintToString(observer->log);
    EXPECT_EQ(observer->log[0], "start preroll-1 at 0");
    EXPECT_EQ(observer->log[1], "end preroll-1 at 0");
    EXPECT_TRUE(observer->log[2].starts_with("start midroll-1 at ")) << observer->log[2];
    // The content goes on where the mid-roll found it.
    const auto midAt = std::stoi(observer->log[2].substr(19));
    // The mid-roll is set for second 5. The upper bound leaves room for a late start, but not for
    // a slot that waits far into the content. The number is read after the 19 characters of "start
    // midroll-1 at ".
    EXPECT_GE(midAt, 5);
    EXPECT_LE(midAt, 8);
    // Equal whole seconds at start and end show that the content stood still while the ad played.
    EXPECT_EQ(observer->log[3], "end midroll-1 at " + std::to_string(midAt));
    EXPECT_TRUE(observer->log[4].starts_with("start postroll-1 at "));
    EXPECT_TRUE(observer->log[5].starts_with("end postroll-1 at "));
    EXPECT_EQ(observer->log[6], "session end");

    // Beacons are separate HTTP requests, so the last one may still be on its way when the session
    // end is logged. Reading the requests before it arrives could miss it.
    ASSERT_TRUE(
        gst.waitUntil([&] { return !ads.requestsTo("GET", "/b/postroll-1/complete").empty(); }, 5));
    for (const std::string id : {"preroll-1", "midroll-1", "postroll-1"}) {
        std::vector<std::string> events;
        // Requests are walked in order of the server's list, and the prefix "/b/<id>/" is 4
        // characters plus the id, so substr leaves just the event name. Comparing the whole vector
        // also catches duplicates.
        for (const auto& r : ads.requests())
            if (r.path.starts_with("/b/" + id + "/"))
                events.push_back(r.path.substr(4 + id.size()));
        EXPECT_EQ(events, (std::vector<std::string>{"impression", "start", "firstQuartile",
                                                    "midpoint", "thirdQuartile", "complete"}))
            << id;
    }

    // The ad layer fades out of the stack after the post-roll; the fade holds it until done.
    gst.waitUntil([] { return false; }, 0.6);
    // The session is closed and dropped first, then the layers and asset it was created with, and
    // the platform stops last. The name session is a reference into run, so the reset empties the
    // holder's own pointer.
    session->close();
    session.reset();
    run.layerManager->release();
    run.asset.reset();
    gst.stop();
}

// Ads whose only creative the player cannot play (WebM): each fails inside the VAST client's
// start, and the content plays on through both slots to its end, never held by the failed ad.
TEST(MediaSessionAdsOverGstreamer, UnplayableAdsLeaveTheContentPlayingToItsEnd) {
    zel::test::GstTestPlatform gst{zel::test::HlsTestMedia::folder()};
    zel::test::LoopbackServer ads;
    // The documents load normally with status 200, so the failure comes from the media type and
    // not from a missing ad.
    for (const char* id : {"preroll-webm", "midroll-webm"})
        ads.reply("GET", std::string("/vast/") + id + ".xml", 200,
                  "<VAST version=\"3.0\"><Ad id=\"" + std::string(id) +
                      "\"><InLine><Creatives><Creative><Linear><Duration>00:00:03</Duration>"
                      "<MediaFiles><MediaFile type=\"video/webm\">" +
                      ads.url("/ad/ad.webm") +
                      "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad>"
                      "</VAST>",
                  {{"Content-Type", "application/xml"}});

    auto config = ZelPlayerConfig::create(gst.server->url("/vod/index.m3u8"));
    auto advertisement = config->advertisement();
    advertisement->enabled = true;
    auto item = [&](ZelAdSlotType slot, const char* id, std::int64_t time = 0) {
        ZelAdvertisementItem ad;
        ad.slotType = slot;
        ad.id = id;
        ad.time = time;
        ad.url = ads.url(std::string("/vast/") + id + ".xml");
        return ad;
    };
    advertisement->adItems = {item(ZelAdSlotType::preroll, "preroll-webm"),
                              item(ZelAdSlotType::inVideo, "midroll-webm", 3)};

    AdsSessionOverGst run;
    ASSERT_TRUE(run.play(gst, config));
    auto& session = run.session;
    auto& observer = run.observer;
    ASSERT_TRUE(gst.waitUntil([&] { return observer->ended; }, 60))
        << testing::PrintToString(observer->log) << " at "
        << session->streamData()->positionSeconds();

    // Two slot ends and the session end. A failed ad logs an end with no start before it, so a
    // start entry would make the count wrong.
    ASSERT_EQ(observer->log.size(), 3u) << testing::PrintToString(observer->log);
    EXPECT_EQ(observer->log[0], "end preroll-webm at 0");
    EXPECT_TRUE(observer->log[1].starts_with("end midroll-webm at ")) << observer->log[1];
    EXPECT_EQ(observer->log[2], "session end");
    // The media file was never fetched: nothing the player cannot play is asked for.
    EXPECT_TRUE(ads.requestsTo("GET", "/ad/ad.webm").empty());

    // The condition can never hold, so this simply runs the platform for 0.6 seconds before the
    // teardown.
    gst.waitUntil([] { return false; }, 0.6);
    session->close();
    session.reset();
    run.layerManager->release();
    run.asset.reset();
    gst.stop();
}
