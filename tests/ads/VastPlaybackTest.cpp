/*
 * Plays VAST documents through a VastClient and checks the beacons it sends and the delegate calls
 * it makes. A test builds its XML with the helper functions, registers it with serve and calls
 * request; Recorder then initializes the manager and starts the ad once it is loaded. Time moves
 * only when the test advances sim, so playTo decides how far the ad gets. The beacon list grows
 * through the whole test, so tests that loop over rows note its size and look at what came after,
 * and they destroy the manager before the next row.
 */
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ads/LinkOpener.hpp"
#include "zel/platform/ads/VastClient.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/testing/SimMediaFixture.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel::platform::ads;
namespace ui = zel::platform::ui;

// The VAST client on the virtual loop: documents and beacons through the scripted HTTP loader,
// the creative on the simulated media player.

namespace {

constexpr const char* tracker = "http://t.example";
constexpr const char* mediaUrl = "http://m.example/ad.mp4";
// Length of the simulated file. The Duration written by creatives is also ten seconds, so percent
// offsets and the real end of playback agree; change both together.
constexpr double adSeconds = 10.0;

// Writes each callback to log as a line such as "started a" or "error 403". Tests compare whole
// lines, so a change of wording here changes what they expect.
class Recorder : public AdsLoaderDelegate, public AdsManagerDelegate {
public:
    void adsLoaderDidLoad(AdsLoader&, const AdsLoadedData& data) override {
        manager = data.adsManager;
        log.push_back("loaded response");
        // The delegate is set before initialize, so no event that follows from initializing can be
        // missed. It takes a shared pointer, which a member function cannot make from this, hence
        // self.
        manager->setDelegate(self.lock());
        manager->initialize({});
    }
    void adsLoaderDidFail(AdsLoader&, const std::shared_ptr<const AdsRequest>&,
                          const AdError& error) override {
        log.push_back("load failed " + std::to_string(error.code));
    }
    void adsManagerDidReceiveAdEvent(AdsManager& m, const AdEvent& event) override {
        // The ad id is added after a space only when there is one, so an event without an ad
        // leaves no trailing space for saw to trip over.
        log.push_back(std::string(toString(event.type)) +
                      (event.adId.empty() ? "" : " " + event.adId));
        if (event.type == AdEventType::loaded)
            m.start();
    }
    void adsManagerDidReceiveAdError(AdsManager&, const AdError& error) override {
        log.push_back("error " + std::to_string(error.code));
    }
    void adsManagerDidRequestContentPause(AdsManager&) override { log.push_back("pause content"); }
    void adsManagerDidRequestContentResume(AdsManager&) override {
        log.push_back("resume content");
    }
    bool saw(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    // Weak, because a strong pointer to itself would keep the recorder alive for ever. The fixture
    // has to set it before a load, or lock gives null and the manager gets no delegate.
    std::weak_ptr<Recorder> self;
    std::shared_ptr<AdsManager> manager;
    std::vector<std::string> log;
};

/// Pieces of VAST documents; every beacon is "<tracker>/<name>".
struct Linear {
    // Pasted directly behind the element name, so a value has to begin with a space.
    std::string attributes;
    std::string tracking;
    std::string clicks;
    // One plain file at mediaUrl, which the fixture has scripted, so a default Linear can play.
    // Setting the member replaces the whole list.
    std::string mediaFiles =
        std::string("<MediaFile delivery=\"progressive\" type=\"video/mp4\">") + mediaUrl +
        "</MediaFile>";
};

std::string beaconUrl(const std::string& name) {
    return std::string(tracker) + "/" + name;
}

// An empty offset leaves the attribute out instead of writing an empty one. CDATA lets a beacon
// name carry characters such as & that XML would otherwise interpret.
std::string trackingEvent(const std::string& event, const std::string& name,
                          const std::string& offset = "") {
    return "<Tracking event=\"" + event + "\"" +
           (offset.empty() ? "" : " offset=\"" + offset + "\"") + "><![CDATA[" + beaconUrl(name) +
           "]]></Tracking>";
}

std::string creatives(const Linear& linear) {
    return "<Creatives><Creative><Linear" + linear.attributes +
           "><Duration>00:00:10</Duration><TrackingEvents>" + linear.tracking +
           "</TrackingEvents>" + linear.clicks + "<MediaFiles>" + linear.mediaFiles +
           "</MediaFiles></Linear></Creative></Creatives>";
}

// The id also names the beacons: ad "a" reports its impression as imp-a and error 403 as
// error-a?code=403, once the client has filled in [ERRORCODE]. extra goes in before the creatives,
// and a sequence makes the ad part of a pod.
std::string playbackInlineAd(const std::string& id, const Linear& linear,
                             const std::string& extra = "", const std::string& sequence = "") {
    return "<Ad id=\"" + id + "\"" + (sequence.empty() ? "" : " sequence=\"" + sequence + "\"") +
           "><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle><Impression>" +
           beaconUrl("imp-" + id) + "</Impression><Error>" +
           beaconUrl("error-" + id + "?code=[ERRORCODE]") + "</Error>" + extra + creatives(linear) +
           "</InLine></Ad>";
}

std::string vast(const std::string& ads, const std::string& version = "4.1") {
    return "<VAST version=\"" + version + "\">" + ads + "</VAST>";
}

// Uses only tracking and clicks of linear; a wrapper gets no duration or media files here, so
// attributes and mediaFiles have no effect. Its own beacons are imp-w and error-w.
std::string wrapper(const std::string& next, const Linear& linear, const std::string& extra = "") {
    return vast("<Ad id=\"w\"><Wrapper><AdSystem>t</AdSystem><VASTAdTagURI>" + next +
                "</VASTAdTagURI><Impression>" + beaconUrl("imp-w") + "</Impression><Error>" +
                beaconUrl("error-w?code=[ERRORCODE]") + "</Error>" + extra +
                "<Creatives><Creative><Linear><TrackingEvents>" + linear.tracking +
                "</TrackingEvents>" + linear.clicks +
                "</Linear></Creative></Creatives></Wrapper></Ad>");
}

zel::platform::av::SimMediaScript script() {
    zel::platform::av::SimMediaScript script;
    script.duration = adSeconds;
    return script;
}

class VastPlaybackTest : public zel::test::SimMediaTest {
protected:
    VastPlaybackTest() {
        recorder->self = recorder;
        container->setFrame({0, 0, 320, 180});
        sim.http().reply("GET", tracker, 204);
        backend->script(mediaUrl, script());
        LinkOpener::setShared(LinkOpener::headless());
        // What the client asks to open arrives as a notification, and the observer collects the
        // addresses for the tests to compare.
        opened = zel::platform::NotificationCenter::defaultCenter().addObserver(
            LinkOpener::openRequestNotification, nullptr,
            [this](const zel::platform::Notification& n) {
                openedUrls.push_back(std::any_cast<std::string>(n.userInfo.at(LinkOpener::urlKey)));
            });
    }
    ~VastPlaybackTest() override {
        if (recorder->manager)
            recorder->manager->destroy();
        // The link opener and the application are shared by the process, so both are reset;
        // otherwise a test's opener or background state would carry over into the next.
        LinkOpener::setShared(nullptr);
        ui::Application::shared().setState(ui::ApplicationState::active);
    }

    void serve(const std::string& path, const std::string& body) {
        sim.http().reply("GET", "http://ads.example" + path, 200, body);
    }
    /// Requests the ad tag at `path` and runs the loop until the ad plays (or the load ends).
    void request(const std::string& path) {
        loader = std::make_shared<VastClient>()->makeLoader();
        loader->setDelegate(recorder);
        auto ads = std::make_shared<AdsRequest>();
        ads->adTagUrl = "http://ads.example" + path;
        ads->displayContainer = AdDisplayContainer::create(container);
        loader->requestAds(ads);
        // The replies arrive and the ad starts within this short advance. Layout is then brought
        // up to date, because taps aim at the centre of a view's bounds.
        sim.advance(0.05);
        container->layoutIfNeeded();
    }
    /// The position of the ad's player; -1 when none plays.
    double adPosition() const {
        // The newest player is taken as the ad's, and one without an item counts as none. -1 lies
        // below any real position, so playTo can use it as a sign to stop.
        const auto players = backend->players();
        return players.empty() || !players.back()->currentItem() ? -1.0
                                                                 : players.back()->currentTime();
    }
    /// Moves the loop on until the ad has played to `position`.
    void playTo(double position) {
        // Ends when the position is reached, when no ad plays, or after 1000 steps, which is 50
        // virtual seconds, so a stalled ad cannot hang the test. Checks come only between steps,
        // so the ad may stand slightly past the position.
        for (int guard = 0; guard < 1000 && adPosition() >= 0.0 && adPosition() < position; ++guard)
            sim.advance(0.05);
    }
    /// Beacons sent so far, as "name" or "name?query", in order.
    std::vector<std::string> beacons() {
        // Requests still on their way are finished first. Calling this, or count, therefore runs
        // pending work on the loop and is not a mere read.
        sim.runUntilIdle();
        std::vector<std::string> names;
        for (const auto& r : sim.http().requestsTo("GET", tracker))
            names.push_back(r.url.substr(std::string(tracker).size() + 1));
        return names;
    }
    long count(const std::string& name) {
        const auto sent = beacons();
        return std::count(sent.begin(), sent.end(), name);
    }
    // Null when the container holds no such view, so a test should check the result or be sure
    // that an ad is showing.
    std::shared_ptr<ui::View> adView() const {
        for (const auto& view : container->subviews())
            if (view->typeName() == "AdVideoView")
                return view;
        return nullptr;
    }
    std::shared_ptr<ui::Button> skipControl() const {
        for (const auto& view : container->subviews())
            if (auto button = std::dynamic_pointer_cast<ui::Button>(view))
                return button;
        return nullptr;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<AdsLoader> loader;
    ui::ViewPtr container = ui::View::create();
    std::vector<std::string> openedUrls;
    zel::platform::ObserverHandle opened;
};

} // namespace

// A tap on the playing ad opens its click-through, sends every click beacon (the wrappers'
// too), and pauses the ad until the application is active again; addresses that could start
// anything but a browser are never opened, and a tap on the skip control is no click.
TEST_F(VastPlaybackTest, ATapOnTheAdOpensItsClickThroughAndSendsItsClickBeacons) {
    // The blanks around the address inside CDATA are part of the test: the opened address is
    // expected without them. An empty through leaves out ClickThrough but keeps both tracking
    // addresses, which must not be sent on their own.
    const auto clicks = [](const std::string& through) {
        return "<VideoClicks>" +
               (through.empty() ? ""
                                : "<ClickThrough><![CDATA[ " + through + " ]]></ClickThrough>") +
               "<ClickTracking>" + beaconUrl("click-1") + "</ClickTracking><ClickTracking>" +
               beaconUrl("click-2") + "</ClickTracking></VideoClicks>";
    };
    struct Row {
        std::string name;
        std::string inlineThrough;
        std::string wrapperThrough; // with a wrapper (its own click beacon) when set
        bool tapSkip = false;
        // Empty when the tap must not count as a click; clickBeacons is then not looked at.
        std::string opened;
        std::vector<std::string> clickBeacons;
    };
    // An inline address goes before the wrapper's: "wrapped" opens /inline, and only "from the
    // wrapper", where the inline ad has none, opens /outer. The wrapper's click beacon is sent in
    // both cases, after the two inline ones.
    const Row rows[] = {
        {"http",
         "https://adv.example/landing?a=1&b=2",
         "",
         false,
         "https://adv.example/landing?a=1&b=2",
         {"click-1", "click-2"}},
        {"wrapped",
         "http://adv.example/inline",
         "http://adv.example/outer",
         false,
         "http://adv.example/inline",
         {"click-1", "click-2", "click-w"}},
        {"from the wrapper",
         "",
         "http://adv.example/outer",
         false,
         "http://adv.example/outer",
         {"click-1", "click-2", "click-w"}},
        {"javascript", "javascript:alert(1)", "", false, "", {}},
        {"file", "file:///etc/passwd", "", false, "", {}},
        {"none", "", "", false, "", {}},
        {"skip control", "https://adv.example/landing", "", true, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Linear linear;
        // Set in every row, so at two seconds skipping is already allowed and taps on the ad are
        // tried under the same conditions as the tap on the control.
        linear.attributes = " skipoffset=\"00:00:01\"";
        linear.tracking = trackingEvent("pause", "pause") + trackingEvent("resume", "resume") +
                          trackingEvent("skip", "skip");
        linear.clicks = clicks(row.inlineThrough);
        serve("/inline.xml", vast(playbackInlineAd("a", linear)));
        std::string tag = "/inline.xml";
        if (!row.wrapperThrough.empty()) {
            Linear outer;
            outer.clicks = "<VideoClicks><ClickThrough>" + row.wrapperThrough +
                           "</ClickThrough><ClickTracking>" + beaconUrl("click-w") +
                           "</ClickTracking></VideoClicks>";
            serve("/wrapper.xml", wrapper("http://ads.example/inline.xml", outer));
            tag = "/wrapper.xml";
        }
        request(tag);
        playTo(2.0);
        ASSERT_TRUE(recorder->saw("started a"));
        // The beacons of earlier rows are still in the list. Taking its size now leaves in sent
        // only what the tap caused, and the resume count needs a starting value for the same
        // reason.
        const auto before = beacons().size();
        const auto resumesBefore = count("resume");
        ui::TouchSimulator touch(container);
        if (row.tapSkip) {
            ASSERT_TRUE(skipControl() && !skipControl()->isHidden());
            touch.tap(*skipControl());
        } else {
            ASSERT_TRUE(adView());
            touch.tap(*adView());
        }
        sim.runUntilIdle();
        const auto after = beacons();
        const std::vector<std::string> sent(after.begin() + static_cast<long>(before), after.end());

        if (row.opened.empty()) {
            EXPECT_TRUE(openedUrls.empty());
            EXPECT_FALSE(recorder->saw("clicked a"));
            EXPECT_FALSE(recorder->saw("paused a"));
            // Using the skip control sends its own beacon and nothing else. An address that is
            // refused sends nothing at all, not even the click tracking.
            EXPECT_EQ(sent,
                      row.tapSkip ? std::vector<std::string>{"skip"} : std::vector<std::string>{});
        } else {
            EXPECT_EQ(openedUrls, std::vector<std::string>{row.opened});
            auto expected = row.clickBeacons;
            // The click is reported before the ad pauses, so the "http" row expects click-1,
            // click-2, pause in that order.
            expected.push_back("pause");
            EXPECT_EQ(sent, expected);
            EXPECT_TRUE(recorder->saw("clicked a"));
            EXPECT_TRUE(recorder->saw("paused a"));
            // The ad waits for the viewer to come back, however long that takes.
            const double position = adPosition();
            sim.advance(30.0);
            EXPECT_DOUBLE_EQ(adPosition(), position);
            EXPECT_FALSE(recorder->saw("error 402"));
            // Going to the background first makes the next call a real return to active, and that
            // return is what resumes the ad.
            ui::Application::shared().setState(ui::ApplicationState::background);
            ui::Application::shared().setState(ui::ApplicationState::active);
            EXPECT_TRUE(recorder->saw("resumed a"));
            EXPECT_EQ(count("resume"), resumesBefore + 1);
            // The interrupted ad still has to reach its end, and coming back must not open the
            // address a second time.
            playTo(adSeconds);
            sim.advance(1.0);
            EXPECT_TRUE(recorder->saw("complete a"));
            EXPECT_EQ(openedUrls.size(), 1u);
        }
        recorder->manager->destroy();
        recorder->manager.reset();
        recorder->log.clear();
        openedUrls.clear();
        // Clearing the routes also removes the one for beacons, so it is registered again. Without
        // these resets, a later row could find "clicked a" or an address left by an earlier one.
        sim.http().clearRoutes();
        sim.http().reply("GET", tracker, 204);
    }
}

// A tap before the ad plays, or on an ad already paused, is no click.
TEST_F(VastPlaybackTest, OnlyAPlayingAdTakesClicks) {
    Linear linear;
    linear.clicks = "<VideoClicks><ClickThrough>http://adv.example/</ClickThrough><ClickTracking>" +
                    beaconUrl("click") + "</ClickTracking></VideoClicks>";
    serve("/inline.xml", vast(playbackInlineAd("a", linear)));
    request("/inline.xml");
    playTo(1.0);
    // This pause comes from the host and not from a click, so the tap below meets an ad that is
    // loaded and visible but not playing.
    recorder->manager->pause();
    ui::TouchSimulator touch(container);
    touch.tap(*adView());
    sim.runUntilIdle();
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_EQ(count("click"), 0);
    recorder->manager->resume();
    // The ad plays again, so the same tap now counts. As a click it also pauses the ad, which is
    // why a second resume follows.
    touch.tap(*adView());
    sim.runUntilIdle();
    EXPECT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(count("click"), 1);
    // The host may resume the ad itself, before the application comes back.
    recorder->manager->resume();
    // One resume after the host's pause and one after the click's pause.
    EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "resumed a"), 2);
    playTo(adSeconds);
    sim.advance(1.0);
    EXPECT_TRUE(recorder->saw("complete a"));
}

// Each progress beacon goes out once, when the ad reaches its own offset; a wrapper's keep
// theirs.
TEST_F(VastPlaybackTest, ProgressBeaconsGoOutOnceAtTheirOffsets) {
    struct Row {
        const char* offset;
        const char* name;
        // For a row without a value the test expects a count of 0 instead of 1.
        std::optional<double> at; // ad seconds; none: never sent
    };
    // Percentages are taken of the ten-second duration, so 25% means 2.5 and 60% means 6.0. Twelve
    // seconds lies past the end and "soon" is no time at all, so neither may be sent.
    const Row rows[] = {
        {"00:00:03", "p-3s", 3.0},
        {"00:00:07.500", "p-7.5s", 7.5},
        {"25%", "p-25", 2.5},
        {"60%", "p-60", 6.0},
        {"100%", "p-100", adSeconds},
        {"00:00:00", "p-0", 0.0},
        {"00:00:12", "p-12s", std::nullopt},
        {"soon", "p-bad", std::nullopt},
    };
    Linear linear;
    for (const auto& row : rows)
        linear.tracking += trackingEvent("progress", row.name, row.offset);
    linear.tracking += trackingEvent("progress", "p-no-offset") + trackingEvent("complete", "end");
    serve("/inline.xml", vast(playbackInlineAd("a", linear)));
    Linear outer;
    // Three seconds is also the moment of the inline ad's p-3s, so both beacons have to go out
    // together. The wrapper has no duration of its own, so its 50% is measured on the inline ad
    // and means 5.0.
    outer.tracking =
        trackingEvent("progress", "w-3s", "00:00:03") + trackingEvent("progress", "w-50", "50%");
    serve("/wrapper.xml", wrapper("http://ads.example/inline.xml", outer));
    request("/wrapper.xml");

    std::map<std::string, double> firstSeen;
    // Stores where the ad stood when a beacon was first seen; names already known are left alone,
    // or each later poll would overwrite the position.
    auto note = [&] {
        for (const auto& name : beacons())
            if (!firstSeen.contains(name))
                firstSeen[name] = adPosition();
    };
    // 400 steps make 20 virtual seconds, twice the length of the ad. If it never completes, the
    // loop still ends and the assertion below fails.
    for (int guard = 0; guard < 400 && !recorder->saw("complete a"); ++guard) {
        sim.advance(0.05);
        note();
    }
    ASSERT_TRUE(recorder->saw("complete a"));
    // Runs on past the end, so that a beacon sent twice or too late is still counted.
    sim.advance(1.0);
    const auto sent = beacons();

    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.push_back({"00:00:03", "w-3s", 3.0});
    all.push_back({"50%", "w-50", 5.0});
    all.push_back({"", "p-no-offset", std::nullopt});
    for (const auto& row : all) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), row.name), row.at ? 1 : 0);
        // Offsets at the very end are left out of the position check, since the player may have
        // given up its item by then and adPosition would have noted -1.
        if (row.at && firstSeen.contains(row.name) && *row.at < adSeconds) {
            // Seen within the player's time-observer step of its moment.
            EXPECT_GE(firstSeen[row.name], *row.at - 1e-6);
            // The margin also covers the polling step of 0.05, so p-25 has to be noted between 2.5
            // and 2.85.
            EXPECT_LE(firstSeen[row.name], *row.at + 0.35);
        }
    }
    // The end reaches 100% before the ad reports its completion.
    const auto at = [&](const char* name) {
        // Gives the place in sending order. A missing p-100 would get the index past the end and
        // fail the comparison too.
        return std::find(sent.begin(), sent.end(), name) - sent.begin();
    };
    EXPECT_LT(at("p-100"), at("end"));
}

// A skipped ad never reaches the offsets after the skip.
TEST_F(VastPlaybackTest, ASkippedAdSendsOnlyTheProgressItReached) {
    Linear linear;
    linear.attributes = " skipoffset=\"00:00:01\"";
    linear.tracking = trackingEvent("progress", "early", "00:00:01.500") +
                      trackingEvent("progress", "late", "50%");
    serve("/inline.xml", vast(playbackInlineAd("a", linear)));
    request("/inline.xml");
    // Two seconds is past the skip offset and past "early" at 1.5, but short of "late", whose 50%
    // means 5.0.
    playTo(2.0);
    recorder->manager->skip();
    // Twice the ad's length, so a beacon bound to elapsed time instead of playback would have gone
    // out by now.
    sim.advance(20.0);
    EXPECT_TRUE(recorder->saw("skipped a"));
    EXPECT_EQ(count("early"), 1);
    EXPECT_EQ(count("late"), 0);
}

// An ad the player cannot show is reported to its server with the reason, and the client
// goes on as for any failed ad: the next ad of the pod plays, or the load fails.
TEST_F(VastPlaybackTest, NonLinearOnlyAdsReport201AndTheRestGoesOn) {
    // Written out by hand because playbackInlineAd puts a linear creative into its ads. Sequence 1
    // places this ad before "lin" in the pod.
    const std::string nonLinear =
        "<Ad id=\"nl\" sequence=\"1\"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle>"
        "<Impression>" +
        beaconUrl("imp-nl") + "</Impression><Error>" + beaconUrl("error-nl?code=[ERRORCODE]") +
        "</Error><Creatives><Creative><NonLinearAds><NonLinear width=\"300\" height=\"50\">"
        "<StaticResource creativeType=\"image/png\">http://m.example/b.png</StaticResource>"
        "</NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad>";
    serve("/nonlinear.xml", vast(nonLinear));
    serve("/wrapped-nonlinear.xml", wrapper("http://ads.example/nonlinear.xml", {}));
    serve("/pod.xml", vast(nonLinear + playbackInlineAd("lin", {}, "", "2")));
    struct Row {
        std::string tag;
        std::string outcome;
        std::vector<std::string> errorBeacons;
    };
    // The wrapped ad reports to both servers, the inline one first. In the pod only the ad that
    // cannot be shown reports 201, and the load counts as successful because "lin" starts.
    const Row rows[] = {
        {"/nonlinear.xml", "load failed 201", {"error-nl?code=201"}},
        {"/wrapped-nonlinear.xml", "load failed 201", {"error-nl?code=201", "error-w?code=201"}},
        {"/pod.xml", "started lin", {"error-nl?code=201"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        recorder->log.clear();
        const auto before = beacons().size();
        request(row.tag);
        EXPECT_TRUE(recorder->saw(row.outcome)) << testing::PrintToString(recorder->log);
        const auto after = beacons();
        std::vector<std::string> errors;
        // Only error beacons are compared, since the pod row also sends those of the ad that
        // plays.
        for (auto it = after.begin() + static_cast<long>(before); it != after.end(); ++it)
            if (it->starts_with("error-"))
                errors.push_back(*it);
        EXPECT_EQ(errors, row.errorBeacons);
        // Counted over all rows so far: an ad that was not shown may not claim an impression in
        // any of them.
        EXPECT_EQ(count("imp-nl"), 0);
        // After a failed load no manager has been handed to the recorder, so there may be nothing
        // to destroy.
        if (recorder->manager) {
            recorder->manager->destroy();
            recorder->manager.reset();
        }
    }
}

// Media files that need an API framework are never played; without a plain file the ad fails
// with 403.
TEST_F(VastPlaybackTest, MediaFilesThatNeedAnApiFrameworkAreNeverChosen) {
    // Listed first and with the higher bitrate, so choosing by order or by quality would pick this
    // file; only its apiFramework speaks against it.
    const std::string vpaid = "<MediaFile delivery=\"progressive\" type=\"video/mp4\" "
                              "apiFramework=\"VPAID\" bitrate=\"2000\">http://m.example/vpaid.mp4"
                              "</MediaFile>";
    const std::string plain = "<MediaFile delivery=\"progressive\" type=\"video/mp4\" "
                              "bitrate=\"300\">" +
                              std::string(mediaUrl) + "</MediaFile>";
    // The player could play this file, so when the ad fails the reason is the choice of file and
    // not a broken creative.
    backend->script("http://m.example/vpaid.mp4", script());
    struct Row {
        std::string name;
        std::string files;
        std::string outcome;
        std::string asset;
    };
    // The asset is mediaUrl as it appears in a beacon once [ASSETURI] is filled in,
    // percent-encoded: a colon becomes %3A and a slash %2F.
    const Row rows[] = {
        {"beside a plain file", vpaid + plain, "started a", "http%3A%2F%2Fm.example%2Fad.mp4"},
        {"alone", vpaid, "error 403", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder->log.clear();
        Linear linear;
        linear.mediaFiles = row.files;
        linear.tracking = trackingEvent("start", "start?asset=[ASSETURI]");
        serve("/inline.xml", vast(playbackInlineAd("a", linear)));
        request("/inline.xml");
        EXPECT_TRUE(recorder->saw(row.outcome)) << testing::PrintToString(recorder->log);
        // A row without an asset expects no playback. Its document still loads, so the failure
        // comes from the manager as "error 403" and not as "load failed", and the ad's own error
        // beacon carries the code.
        if (!row.asset.empty())
            EXPECT_EQ(count("start?asset=" + row.asset), 1);
        else
            EXPECT_EQ(count("error-a?code=403"), 1);
        recorder->manager->destroy();
        recorder->manager.reset();
    }
}

// A verification script is never run, and the vendor is told so with reason 2 ("not
// supported") before the ad plays; VAST 4.1 lists verifications in the ad, older documents in
// an extension, and a wrapper's count as well.
TEST_F(VastPlaybackTest, VerificationScriptsAreReportedAsNotExecuted) {
    // The vendor goes into the beacon name, so vendor "one" is expected as vne-one?reason=2 once
    // [REASON] is filled in.
    const auto verification = [](const std::string& vendor, const std::string& resource) {
        return "<Verification vendor=\"" + vendor + "\">" + resource +
               "<VerificationParameters><![CDATA[{\"k\":1}]]></VerificationParameters>"
               "<TrackingEvents>" +
               trackingEvent("verificationNotExecuted", "vne-" + vendor + "?reason=[REASON]") +
               "</TrackingEvents></Verification>";
    };
    const std::string script = "<JavaScriptResource apiFramework=\"omid\" browserOptional=\"true\">"
                               "<![CDATA[https://v.example/omid.js]]></JavaScriptResource>";
    const std::string executable = "<ExecutableResource apiFramework=\"omid\" type=\"x\">"
                                   "<![CDATA[https://v.example/omid.bin]]></ExecutableResource>";
    // "noscript" names no resource that could be run, so no report is expected for it; the rows
    // list only "one" and "two".
    const std::string inlineVerifications = "<AdVerifications>" + verification("one", script) +
                                            verification("two", executable) +
                                            verification("noscript", "") + "</AdVerifications>";
    serve("/41.xml", vast(playbackInlineAd("a", {}, inlineVerifications)));
    serve("/30.xml",
          vast(playbackInlineAd(
                   "a", {},
                   "<Extensions><Extension type=\"AdVerifications\"><AdVerifications>" +
                       verification("ext", script) + "</AdVerifications></Extension></Extensions>"),
               "3.0"));
    serve("/wrapper.xml",
          wrapper("http://ads.example/41.xml", {},
                  "<AdVerifications>" + verification("outer", script) + "</AdVerifications>"));
    serve("/none.xml", vast(playbackInlineAd("a", {})));
    struct Row {
        std::string tag;
        std::vector<std::string> notExecuted;
    };
    // Order matters in the comparison: the inline ad's reports follow document order, and the
    // wrapper's own comes after them.
    const Row rows[] = {
        {"/41.xml", {"vne-one?reason=2", "vne-two?reason=2"}},
        {"/30.xml", {"vne-ext?reason=2"}},
        {"/wrapper.xml", {"vne-one?reason=2", "vne-two?reason=2", "vne-outer?reason=2"}},
        {"/none.xml", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        recorder->log.clear();
        const auto before = beacons().size();
        request(row.tag);
        // Lets the ad really play, so its impression is among the beacons and the order can be
        // checked.
        playTo(2.0);
        ASSERT_TRUE(recorder->saw("started a"));
        const auto after = beacons();
        std::vector<std::string> sent(after.begin() + static_cast<long>(before), after.end());
        std::vector<std::string> notExecuted;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(notExecuted),
                     [](const std::string& s) { return s.starts_with("vne-"); });
        EXPECT_EQ(notExecuted, row.notExecuted);
        // sent begins with the first beacon of this row, so nothing at all may go out ahead of the
        // first report. The next check takes the last report, so all of them come before the
        // impression.
        if (!notExecuted.empty()) {
            // Before the creative plays: ahead of its impression.
            EXPECT_EQ(sent.front(), row.notExecuted.front());
            EXPECT_LT(std::find(sent.begin(), sent.end(), notExecuted.back()),
                      std::find(sent.begin(), sent.end(), "imp-a"));
        }
        recorder->manager->destroy();
        recorder->manager.reset();
    }
}

TEST_F(VastPlaybackTest, AVast1DocumentFailsWithAnUnsupportedVersion) {
    // The older form has a different root element and no version attribute, so it cannot be built
    // with the vast helper.
    serve("/vast1.xml", "<VideoAdServingTemplate><Ad id=\"old\"><InLine><AdSystem>t</AdSystem>"
                        "<Video><Duration>00:00:10</Duration><MediaFiles><MediaFile "
                        "type=\"video/mp4\"><URL>" +
                            std::string(mediaUrl) +
                            "</URL></MediaFile></MediaFiles></Video></InLine></Ad>"
                            "</VideoAdServingTemplate>");
    request("/vast1.xml");
    // The whole log is compared, so the failure has to be reported exactly once and no manager
    // event may come with it.
    EXPECT_EQ(recorder->log, std::vector<std::string>{"load failed 102"});
}
