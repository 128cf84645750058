/*
 * Plays ads from a loopback server through a loader and the manager it hands out, and checks the
 * delegate calls and beacon requests that result. A test scripts the server's replies, then calls
 * play(), which requests the ad tag and runs the loop until Recorder sets done. Recorder also
 * keeps playback going: it initializes the manager once loaded and starts it on the loaded event.
 * Beacons can still be on their way when play() returns, so tests wait for them before comparing
 * the server's recorded requests.
 */
#include "zel/platform/ads/VastClient.hpp"
#include "zel/platform/ads/LinkOpener.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/media/AdTestMedia.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel::platform::ads;
using zel::test::RecordedRequest;
using zel::test::ScriptedReply;

// GLib's and GStreamer's own leaks are suppressed by tests/lsan.supp; its frames inside the
// system libraries (no frame pointers) are only seen with the slow unwinder.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this hook by its plain C name at startup, so the name and the C
    // linkage must stay as they are.
    return "fast_unwind_on_malloc=0";
}

namespace {

/// Hears the loader and the manager it hands out, starting each manager once it is loaded.
class Recorder : public AdsLoaderDelegate, public AdsManagerDelegate {
public:
    // Keeps the manager alive beyond this call and sets the delegate before initializing, so that
    // the loaded event has a receiver. The settings are read here, which means a test must change
    // them before it calls play().
    void adsLoaderDidLoad(AdsLoader&, const AdsLoadedData& data) override {
        manager = data.adsManager;
        log.push_back("loaded response");
        manager->setDelegate(self.lock());
        manager->initialize(settings);
    }
    void adsLoaderDidFail(AdsLoader&, const std::shared_ptr<const AdsRequest>&,
                          const AdError& error) override {
        log.push_back("load failed " + std::to_string(error.code));
        done = true;
    }
    void adsManagerDidReceiveAdEvent(AdsManager& m, const AdEvent& event) override {
        log.push_back(std::string(toString(event.type)) +
                      (event.adId.empty() ? "" : " " + event.adId));
        // Playback begins only from here; without this call the run would stop after the loaded
        // event and play() would time out.
        if (event.type == AdEventType::loaded)
            m.start();
    }
    // An error ends the run as well, so play() does not wait for the content to resume after it.
    void adsManagerDidReceiveAdError(AdsManager&, const AdError& error) override {
        log.push_back("error " + std::to_string(error.code));
        done = true;
    }
    void adsManagerDidRequestContentPause(AdsManager&) override { log.push_back("pause content"); }
    void adsManagerDidRequestContentResume(AdsManager&) override {
        log.push_back("resume content");
        done = true;
    }

    // Weak, because a shared pointer to itself would keep the recorder alive forever. The
    // fixture's constructor fills it in.
    std::weak_ptr<Recorder> self;
    AdsRenderingSettings settings;
    std::shared_ptr<AdsManager> manager;
    std::vector<std::string> log;
    // Ends the wait in play(). A test that plays more than once must clear it first, or the next
    // wait ends at once.
    bool done = false;
};

class VastClientTest : public ::testing::Test {
protected:
    VastClientTest() {
        recorder->self = recorder;
        container->setFrame({0, 0, 320, 180});
        // A beacon name that a test uses belongs in this list, so that the server has an answer
        // ready for it.
        for (const char* name :
             {"imp", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "skip",
              "error", "wimp", "wstart", "werror", "progress", "click", "pause", "resume"})
            server.reply("GET", std::string("/b/") + name, 204);
    }
    // The manager is destroyed and both references are dropped while the platform still runs; only
    // then is the platform stopped. The shared backend outlives a single test, so it is cleared
    // last. The manager is null where loading failed.
    ~VastClientTest() override {
        if (recorder->manager)
            recorder->manager->destroy();
        recorder->manager.reset();
        loader.reset();
        gst.stop();
        AdsBackend::setShared(nullptr);
    }

    std::string beacon(const std::string& name, const std::string& query = "") const {
        return server.url("/b/" + name + query);
    }
    // Builds one ad whose beacons carry its id, so that the ads of a pod can be told apart. Empty
    // skip and sequence leave their attributes out. The error URL sits in CDATA because it joins
    // two parameters with an ampersand; the other URLs have a single parameter and need none.
    std::string linear(const std::string& id, const std::string& media,
                       const std::string& skip = "", const std::string& sequence = "") const {
        return "<Ad id=\"" + id + "\"" +
               (sequence.empty() ? "" : " sequence=\"" + sequence + "\"") +
               "><InLine><Impression>" + beacon("imp", "?ad=" + id) +
               "</Impression><Error><![CDATA[" + beacon("error", "?code=[ERRORCODE]&ad=" + id) +
               "]]></Error><Creatives><Creative><Linear" +
               (skip.empty() ? "" : " skipoffset=\"" + skip + "\"") +
               "><Duration>00:00:03</Duration><TrackingEvents>" + track("start", id) +
               track("firstQuartile", id) + track("midpoint", id) + track("thirdQuartile", id) +
               track("complete", id) + track("skip", id) +
               "</TrackingEvents><MediaFiles><MediaFile delivery=\"streaming\" "
               "type=\"application/x-mpegURL\">" +
               media + "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad>";
    }
    std::string track(const std::string& event, const std::string& id) const {
        return "<Tracking event=\"" + event + "\">" + beacon(event, "?ad=" + id) + "</Tracking>";
    }
    static std::string vast(const std::string& ads) {
        return "<?xml version=\"1.0\"?><VAST version=\"3.0\">" + ads + "</VAST>";
    }
    // Wrappers share the same beacon URLs, so a chain of two shows up as two equal requests.
    std::string wrapper(const std::string& next) const {
        return vast("<Ad id=\"w\"><Wrapper><VASTAdTagURI>" + next + "</VASTAdTagURI><Impression>" +
                    beacon("wimp") + "</Impression><Error>" +
                    beacon("werror", "?code=[ERRORCODE]") +
                    "</Error><Creatives><Creative><Linear><TrackingEvents><Tracking "
                    "event=\"start\">" +
                    beacon("wstart") +
                    "</Tracking></TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad>");
    }
    void serve(const std::string& path, const std::string& body) {
        server.reply("GET", path, 200, body, {{"Content-Type", "application/xml"}});
    }
    std::string media() const { return server.url("/ad/index.m3u8"); }

    /// Requests `path`'s ad tag and runs the loop until the ads are over or failed.
    void play(const std::string& path, double seconds = 20.0) {
        loader = AdsBackend::shared()->makeLoader();
        loader->setDelegate(recorder);
        auto request = std::make_shared<AdsRequest>();
        request->adTagUrl = path.find("://") == std::string::npos ? server.url(path) : path;
        request->displayContainer = AdDisplayContainer::create(container);
        // A failed ASSERT returns from play() only, not from the test that called it, so some
        // tests check that the log is not empty before using back().
        ASSERT_TRUE(gst.waitUntil(
            [&] {
                // The condition runs repeatedly, but exchange empties the pointer on the first
                // pass, so the ads are requested once, from within the wait.
                if (request) {
                    loader->requestAds(std::exchange(request, nullptr));
                }
                return recorder->done;
            },
            seconds))
            << "log: " << testing::PrintToString(recorder->log);
    }
    /// The beacons that arrived, as "name?query", in arrival order.
    std::vector<std::string> beacons() const {
        std::vector<std::string> names;
        // Requests for ad tags and media are passed over. The path /b/imp with the query ad=a1
        // becomes "imp?ad=a1".
        for (const auto& r : server.requests())
            if (r.path.starts_with("/b/"))
                names.push_back(r.path.substr(3) + (r.query.empty() ? "" : "?" + r.query));
        return names;
    }
    bool waitForBeacons(std::size_t count) {
        return gst.waitUntil([&] { return beacons().size() >= count; }, 5.0);
    }
    /// Waits for `beacon` among those from the `from`th on; other beacons of the ad (its
    /// impression) may arrive before it.
    bool waitForBeacon(const std::string& beacon, std::size_t from = 0) {
        return gst.waitUntil(
            [&] {
                const auto sent = beacons();
                // The size check comes first because an iterator moved past the end would be
                // undefined behaviour when fewer beacons have arrived.
                return sent.size() > from &&
                       std::find(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(),
                                 beacon) != sent.end();
            },
            5.0);
    }

    // Declared first, so it is built before the reference into it below and destroyed after the
    // other members.
    zel::test::GstTestPlatform gst{zel::test::AdTestMedia::folder()};
    zel::test::LoopbackServer& server = *gst.server;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<AdsLoader> loader;
    zel::platform::ui::ViewPtr container = zel::platform::ui::View::create();
};

} // namespace

TEST_F(VastClientTest, AnInlineAdPlaysInTheContainerWithItsBeaconsInOrder) {
    serve("/vast/inline.xml", vast(linear("a1", media())));
    bool shownInContainer = false;
    // Scheduled before play(), which blocks; the callback fires from the loop that play() runs,
    // during an ad declared as three seconds long.
    gst.loop->postAfter(1.5, [&] { shownInContainer = !container->subviews().empty(); });
    play("/vast/inline.xml");
    EXPECT_EQ(recorder->log, (std::vector<std::string>{
                                 "loaded response", "loaded a1", "pause content", "started a1",
                                 "firstQuartile a1", "midpoint a1", "thirdQuartile a1",
                                 "complete a1", "allAdsCompleted a1", "resume content"}));
    EXPECT_TRUE(shownInContainer);
    EXPECT_TRUE(container->subviews().empty());
    // Six are the impression, the start, three quartiles and the end. Comparing the whole list
    // also rules out repeated beacons and stray skip or error ones.
    ASSERT_TRUE(waitForBeacons(6));
    EXPECT_EQ(beacons(), (std::vector<std::string>{"imp?ad=a1", "start?ad=a1",
                                                   "firstQuartile?ad=a1", "midpoint?ad=a1",
                                                   "thirdQuartile?ad=a1", "complete?ad=a1"}));
}

TEST_F(VastClientTest, AWrapperChainLeadsToTheInlineAdAndAddsItsTracking) {
    serve("/vast/w1.xml", wrapper(server.url("/vast/w2.xml")));
    serve("/vast/w2.xml", wrapper(server.url("/vast/inline.xml")));
    serve("/vast/inline.xml", vast(linear("deep", media())));
    play("/vast/w1.xml");
    ASSERT_FALSE(recorder->log.empty());
    EXPECT_EQ(recorder->log.back(), "resume content");
    // Two impressions and two starts from the wrappers plus the six beacons of the inline ad make
    // ten.
    ASSERT_TRUE(waitForBeacons(10));
    const auto sent = beacons();
    auto count = [&](const std::string& name) {
        return std::count(sent.begin(), sent.end(), name);
    };
    EXPECT_EQ(count("wimp"), 2);
    EXPECT_EQ(count("wstart"), 2);
    EXPECT_EQ(count("imp?ad=deep"), 1);
    // Impressions before the start, the start before the end.
    EXPECT_LT(std::find(sent.begin(), sent.end(), "wimp") - sent.begin(),
              std::find(sent.begin(), sent.end(), "start?ad=deep") - sent.begin());
}

TEST_F(VastClientTest, APodPlaysInSequenceOrder) {
    // The ad with sequence 2 stands first in the response, so playing in document order would fail
    // the test.
    serve("/vast/pod.xml",
          vast(linear("second", media(), "", "2") + linear("first", media(), "", "1")));
    play("/vast/pod.xml", 30.0);
    std::vector<std::string> starts;
    // Keeps the lines that show the order. The content resumes once, after the second ad and not
    // between the two.
    for (const auto& line : recorder->log)
        if (line.starts_with("started") || line.starts_with("allAds") || line == "resume content")
            starts.push_back(line);
    EXPECT_EQ(starts, (std::vector<std::string>{"started first", "started second",
                                                "allAdsCompleted second", "resume content"}));
}

// Each failure reaches the delegate with its VAST code and, where the response named one, its
// error URL with the code filled in.
TEST_F(VastClientTest, FailuresCarryTheirVastCodes) {
    serve("/vast/empty.xml", vast(""));
    server.reply("GET", "/vast/empty-with-error.xml", 200,
                 "<VAST version=\"3.0\"><Error>" + beacon("error", "?code=[ERRORCODE]") +
                     "</Error></VAST>");
    serve("/vast/malformed.xml", "<VAST version=\"3.0\"><Ad><InLine>");
    serve("/vast/missing-media.xml", vast(linear("gone", server.url("/ad/missing.m3u8"))));
    serve("/vast/loop-a.xml", wrapper(server.url("/vast/loop-b.xml")));
    serve("/vast/loop-b.xml", wrapper(server.url("/vast/loop-a.xml")));
    serve("/vast/webm.xml", "<VAST version=\"3.0\"><Ad><InLine><Creatives><Creative><Linear>"
                            "<MediaFiles><MediaFile type=\"video/webm\">" +
                                server.url("/ad/ad.webm") +
                                "</MediaFile></MediaFiles></Linear></Creative></Creatives>"
                                "</InLine></Ad></VAST>");
    struct Row {
        std::string path;
        std::string outcome;
        std::string errorBeacon;
    };
    // "load failed" rows end before a manager exists, "error" rows during playback. The two loop
    // documents point at each other, so the chain ends with 302, and nothing is scripted for the
    // absent path. An empty beacon means the row waits for none.
    const Row rows[] = {
        {"/vast/empty.xml", "load failed 303", ""},
        {"/vast/empty-with-error.xml", "load failed 303", "error?code=303"},
        {"/vast/malformed.xml", "load failed 100", ""},
        {"/vast/absent.xml", "load failed 900", ""},
        {"/vast/loop-a.xml", "load failed 302", "werror?code=302"},
        {"/vast/missing-media.xml", "error 401", "error?code=401&ad=gone"},
        {"/vast/webm.xml", "error 403", ""},
        {"file:///etc/hosts", "load failed 900", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        recorder->log.clear();
        recorder->done = false;
        // The server keeps its requests across rows, so the search starts after those of earlier
        // rows.
        const auto before = beacons().size();
        play(row.path);
        ASSERT_FALSE(recorder->log.empty());
        EXPECT_EQ(recorder->log.back(), row.outcome);
        if (!row.errorBeacon.empty()) {
            EXPECT_TRUE(waitForBeacon(row.errorBeacon, before));
        }
        // Ends this row's playback before the next one uses the same container. Rows that fail to
        // load leave no manager.
        if (recorder->manager)
            recorder->manager->destroy();
        recorder->manager.reset();
    }
}

TEST_F(VastClientTest, ATapOnTheSkipControlEndsTheAd) {
    serve("/vast/skippable.xml", vast(linear("skippable", media(), "00:00:01")));
    // Presses the first visible button in the container and reports whether there was one. It
    // returns right after the press, because ending the ad may change the list being walked.
    auto tap = [&] {
        for (const auto& view : container->subviews())
            if (auto b = std::dynamic_pointer_cast<zel::platform::ui::Button>(view);
                b && !b->isHidden()) {
                b->sendActions(zel::platform::ui::touchUpInside);
                return true;
            }
        return false;
    };
    bool tapped = false;
    // Tries every 0.1 seconds until a button can be pressed. It is a std::function because a
    // lambda cannot name itself to be posted again.
    std::function<void()> poll = [&] {
        if (!tapped && !(tapped = tap()))
            gst.loop->postAfter(0.1, poll);
    };
    gst.loop->postAfter(0.1, poll);
    play("/vast/skippable.xml");
    EXPECT_TRUE(tapped);
    EXPECT_NE(std::find(recorder->log.begin(), recorder->log.end(), "skipped skippable"),
              recorder->log.end());
    // A skipped ad must not count as completed.
    EXPECT_EQ(std::find(recorder->log.begin(), recorder->log.end(), "complete skippable"),
              recorder->log.end());
    EXPECT_EQ(recorder->log.back(), "resume content");
    ASSERT_TRUE(gst.waitUntil(
        [&] {
            const auto sent = beacons();
            return std::find(sent.begin(), sent.end(), "skip?ad=skippable") != sent.end();
        },
        5.0));
}

TEST_F(VastClientTest, AnAdThatNeverBeginsEndsWithAMediaTimeout) {
    server.reply("GET", "/slow/index.m3u8",
                 ScriptedReply{200, {{"Content-Type", "application/vnd.apple.mpegurl"}}, "", 30.0});
    serve("/vast/slow.xml", vast(linear("slow", server.url("/slow/index.m3u8"))));
    // Far below the 20 seconds that play() allows, so the manager's own timeout ends the run. It
    // has to be set before play(), since the recorder passes the settings on when the response
    // loads.
    recorder->settings.loadVideoTimeout = 1.5;
    play("/vast/slow.xml");
    EXPECT_EQ(recorder->log.back(), "error 402");
    EXPECT_TRUE(waitForBeacon("error?code=402&ad=slow"));
}

// A progress beacon at its offset and a viewer's tap on the ad, through the real pipeline: the
// tap opens the click-through (the headless platform's event), sends the click beacon and
// pauses the ad, which goes on when the application is active again.
TEST_F(VastClientTest, AProgressBeaconAndAClickReachTheirServers) {
    LinkOpener::setShared(LinkOpener::headless());
    std::vector<std::string> opened;
    const auto observer = zel::platform::NotificationCenter::defaultCenter().addObserver(
        LinkOpener::openRequestNotification, nullptr, [&](const zel::platform::Notification& n) {
            opened.push_back(std::any_cast<std::string>(n.userInfo.at(LinkOpener::urlKey)));
        });
    auto document = linear("c", media());
    const auto tracking = document.find("</TrackingEvents>");
    ASSERT_NE(tracking, std::string::npos);
    document.insert(tracking, "<Tracking event=\"progress\" offset=\"00:00:01\">" +
                                  beacon("progress", "?ad=c") + "</Tracking>" +
                                  track("pause", "c") + track("resume", "c"));
    // Searched for only now, because the insertion above has moved everything behind it.
    const auto clicks = document.find("<MediaFiles>");
    document.insert(clicks, "<VideoClicks><ClickThrough>https://adv.example/landing"
                            "</ClickThrough><ClickTracking>" +
                                beacon("click", "?ad=c") + "</ClickTracking></VideoClicks>");
    serve("/vast/click.xml", vast(document));

    bool tapped = false;
    std::function<void()> poll = [&] {
        // Looks again every 0.05 seconds until the progress beacon has arrived. That proves the ad
        // is on screen and puts the click after it; from then on the function does not post itself
        // again, so there is one tap.
        const auto sent = beacons();
        if (std::find(sent.begin(), sent.end(), "progress?ad=c") == sent.end()) {
            gst.loop->postAfter(0.05, poll);
            return;
        }
        container->layoutIfNeeded();
        // The ad's view is found by its type name; if that name changes, tapped stays false and
        // the test fails.
        for (const auto& view : container->subviews())
            if (view->typeName() == "AdVideoView") {
                zel::platform::ui::TouchSimulator(container).tap(*view);
                tapped = true;
            }
        // The viewer comes back from the advertiser's page a little later.
        gst.loop->postAfter(0.5, [] {
            // Going through the background first makes the step to active a real change of state.
            auto& application = zel::platform::ui::Application::shared();
            application.setState(zel::platform::ui::ApplicationState::background);
            application.setState(zel::platform::ui::ApplicationState::active);
        });
    };
    gst.loop->postAfter(0.1, poll);
    play("/vast/click.xml");
    // The observer writes to a local vector and the centre is shared, so it must be gone before
    // the test returns.
    zel::platform::NotificationCenter::defaultCenter().removeObserver(observer);
    LinkOpener::setShared(nullptr);

    EXPECT_TRUE(tapped);
    EXPECT_EQ(opened, std::vector<std::string>{"https://adv.example/landing"});
    std::vector<std::string> events;
    // Quartile lines are left out, since where they fall around the tap depends on timing.
    for (const auto& line : recorder->log)
        if (line == "clicked c" || line == "paused c" || line == "resumed c" ||
            line == "complete c" || line == "resume content")
            events.push_back(line);
    EXPECT_EQ(events, (std::vector<std::string>{"clicked c", "paused c", "resumed c", "complete c",
                                                "resume content"}));
    // Waiting for the last beacon of the ad lets the earlier ones arrive before the snapshot is
    // taken.
    ASSERT_TRUE(waitForBeacon("complete?ad=c"));
    const auto sent = beacons();
    // Gives the position of a beacon, or the size of the list if it is missing, so a missing
    // earlier beacon fails its comparison.
    const auto at = [&](const std::string& name) {
        return std::find(sent.begin(), sent.end(), name) - sent.begin();
    };
    for (const char* name : {"progress?ad=c", "click?ad=c", "pause?ad=c", "resume?ad=c"})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), name), 1) << name;
    EXPECT_LT(at("start?ad=c"), at("progress?ad=c"));
    EXPECT_LT(at("progress?ad=c"), at("click?ad=c"));
    EXPECT_LT(at("click?ad=c"), at("pause?ad=c"));
    EXPECT_LT(at("pause?ad=c"), at("resume?ad=c"));
}
