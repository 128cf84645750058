/*
 * Drives the preview layer through simulated time and HTTP, and checks what it shows before,
 * during and after the start of a live stream. A configuration carries a status and meta data;
 * assigning it sets the title, picture, play button and countdown. The countdown ticks each
 * second, and in the last minute its ticks also poll the status address; a reply replaces the
 * configuration's status and refreshes the content. A live or delivered answer ends both timers,
 * as does a reset. The fixture installs an immediate image loader and a fixed time zone, and the
 * tests move the clock by hand, so poll counts are exact.
 */
#include "zel/layers/ZelDefaultPreviewLayer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/layers/CountdownView.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace zel;
using namespace zel::platform::ui;
using namespace std::chrono;
using Status = ZelPlayerConfig::Status;

namespace {

constexpr const char* statusPath = "https://status.example/events/7";
constexpr const char* picture = "https://img.example/final.jpg";

class ZelDefaultPreviewLayerTest : public ::testing::Test {
protected:
    // The image loader must be in place before a test assigns a configuration, since the
    // assignment already requests the picture.
    void SetUp() override {
        // Start texts are written in the device's time zone.
        setenv("TZ", "UTC", 1);
        // setenv alone does not make the C library reread the zone; tzset does.
        tzset();
        ImageLoader::setShared(images);
    }
    // The loader is shared beyond this fixture, so the pointer to it is taken back after each
    // test.
    void TearDown() override { ImageLoader::setShared(nullptr); }

    // Turns an offset from the simulated clock into a wall-clock time. The expected texts show
    // that the clock begins at midnight UTC on 01.01.2026: in(600) is printed as 00:10. A negative
    // offset gives a time in the past.
    system_clock::time_point in(double seconds) const {
        return system_clock::time_point(
            duration_cast<system_clock::duration>(duration<double>(sim.now() + seconds)));
    }

    /// A live stream that starts `startIn` seconds from now, neither live nor delivered yet.
    std::shared_ptr<ZelPlayerConfig> scheduled(double startIn, std::string path = statusPath) {
        auto config = ZelPlayerConfig::create("https://cdn.example/final.m3u8");
        auto status = std::make_shared<Status>();
        status->isLivestream = true;
        status->isLive = false;
        status->scheduledDate = in(startIn);
        status->updatePath = std::move(path);
        config->setStatus(status);
        ZelPlayerConfig::MetaData metaData;
        metaData.title = "Final";
        metaData.image = picture;
        config->setMetaData(metaData);
        return config;
    }

    // Starts from a stream scheduled ten minutes ago and flips the flag on the status the
    // configuration already holds, so it must be changed before the configuration is given to a
    // layer.
    std::shared_ptr<ZelPlayerConfig> live() {
        auto config = scheduled(-600);
        config->status()->isLive = true;
        return config;
    }

    // The count runs from the start of the test and is never reset, so the tests compare running
    // totals. It matches statusPath exactly; polls to another path are not counted.
    std::size_t polls() { return sim.http().requestsTo("GET", statusPath).size(); }

    zel::test::SimPlatform sim;
    std::shared_ptr<ImmediateImageLoader> images = std::make_shared<ImmediateImageLoader>();
};

// Compares frames with a small tolerance, since centring and text heights lead to fractions.
void expectNear(const Rect& actual, double x, double y, double w, double h) {
    EXPECT_NEAR(actual.minX(), x, 1e-6);
    EXPECT_NEAR(actual.minY(), y, 1e-6);
    EXPECT_NEAR(actual.width(), w, 1e-6);
    EXPECT_NEAR(actual.height(), h, 1e-6);
}

} // namespace

TEST_F(ZelDefaultPreviewLayerTest, TitleAlignmentsPlaceTheTitleAndCountdown) {
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    layer->setConfig(live());
    layer->layoutIfNeeded();
    // The title's height comes from its font and text, so it is measured once and the expected
    // frames are computed from it.
    const double titleHeight = layer->titleLabel()->frame().height();
    ASSERT_GT(titleHeight, 0);

    // Top and bottom keep 16 points to each side: 400 - 32 = 368 wide, and the bottom title ends
    // at 300 - 16 = 284. Centred uses 20 points, so 360 wide, with the middle of the title at 150.
    struct Case {
        ZelAlignment alignment;
        TextAlignment text;
        Rect title;
    } cases[] = {
        {ZelAlignment::top, TextAlignment::left, {16, 16, 368, titleHeight}},
        {ZelAlignment::bottom, TextAlignment::left, {16, 284 - titleHeight, 368, titleHeight}},
        {ZelAlignment::centered,
         TextAlignment::center,
         {20, 150 - titleHeight / 2, 360, titleHeight}},
    };
    // One layer goes through all three alignments, so each must replace the constraints of the one
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        layer->setTitleAlignment(c.alignment);
        layer->layoutIfNeeded();
        const auto title = layer->titleLabel()->frame();
        expectNear(title, c.title.minX(), c.title.minY(), c.title.width(), c.title.height());
        EXPECT_EQ(layer->titleLabel()->textAlignment(), c.text);
        if (c.alignment == ZelAlignment::centered) {
            const auto countdown = layer->countdownView()->frame();
            EXPECT_NEAR(countdown.midX(), 200, 1e-6);
            EXPECT_NEAR(countdown.minY(), title.maxY() + 6, 1e-6);
            EXPECT_NEAR(countdown.height(), 50, 1e-6);
            EXPECT_GT(countdown.width(), 0);
        }
    }
    // The play button: centred, 50 pt square; the picture and the veil fill the preview.
    expectNear(layer->button()->frame(), 175, 125, 50, 50);
    expectNear(layer->imageView()->frame(), 0, 0, 400, 300);
    expectNear(layer->transparentView()->frame(), 0, 0, 400, 300);
}

TEST_F(ZelDefaultPreviewLayerTest, ShowsWhatTheStatusAllows) {
    // Each row changes a status that is scheduled 600 seconds ahead and neither live nor
    // delivered; a row that changes nothing is therefore the counting-down case.
    struct Case {
        const char* name;
        std::function<void(Status&)> status;
        bool titleHidden;
        std::optional<std::string> title;
        bool buttonShown;
        TextAlignment alignment; // top unless centred for a pending live stream
        bool countdownShown;
    } cases[] = {
        {"announced video", [](Status& s) { s.isLivestream = false, s.isLive = false; }, false,
         "Final", false, TextAlignment::left, false},
        {"live", [](Status& s) { s.isLive = true; }, false, "Final", true, TextAlignment::left,
         false},
        {"live, title hidden", [](Status& s) { s.isLive = true; }, true, "Final", true,
         TextAlignment::left, false},
        {"ended", [](Status& s) { s.isDelivered = true; }, true,
         localized("PLAYER_MESSAGE_STREAM_ENDED"), false, TextAlignment::center, false},
        {"counting down", [](Status&) {}, true,
         "Final\n" + localized("Stream starts on") + " 01.01.2026 - 00:10", false,
         TextAlignment::center, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
        auto config = scheduled(600);
        c.status(*config->status());
        layer->setTitleHidden(c.titleHidden);
        layer->setConfig(config);
        EXPECT_EQ(layer->titleLabel()->text(), c.title);
        // The setting hides the title only while the stream is live. The ended and counting-down
        // rows ask for a hidden title too, yet it stays visible because it carries the message.
        EXPECT_EQ(layer->titleLabel()->isHidden(), c.titleHidden && config->status()->isLive);
        EXPECT_EQ(layer->button()->isHidden(), !c.buttonShown);
        EXPECT_EQ(layer->titleLabel()->textAlignment(), c.alignment);
        EXPECT_EQ(layer->countdownView()->isHidden(), !c.countdownShown);
        // The timer exists exactly when the countdown is visible, so no ticks run behind a hidden
        // countdown.
        EXPECT_EQ(layer->countdownTimer() != nullptr, c.countdownShown);
        // The image loader is shared by all rows and its list keeps growing, so the latest request
        // is the one this row made.
        EXPECT_EQ(images->requests().back(), picture);
    }
}

// One status is changed step by step so that each new condition has to win over those set before
// it: a past start over the date text, delivered over the past start, and not being a livestream
// over delivered. composeStartText is called directly, so no layer or timer takes part.
TEST_F(ZelDefaultPreviewLayerTest, StartTextsInOrderOfTheirTests) {
    Status status;
    status.isLivestream = true;
    status.isLive = false;
    ZelPlayerConfig::MetaData titled;
    titled.title = "Final";

    // 18.5 hours after midnight is 18:30 in UTC.
    status.scheduledDate = in(3600 * 18.5);
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, titled),
              "Final\n" + localized("Stream starts on") + " 01.01.2026 - 18:30");
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, std::nullopt),
              localized("Stream starts on") + " 01.01.2026 - 18:30");
    // In POSIX zone strings the sign is reversed: CET-1 lies one hour east of UTC, so the same
    // instant reads 19:30.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, std::nullopt),
              localized("Stream starts on") + " 01.01.2026 - 19:30");

    status.scheduledDate = in(-1);
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, titled),
              localized("PLAYER_MESSAGE_STREAM_STARTS_SOON"));
    // The start is still in the past here, so the ended text must be tested before the starts-soon
    // text.
    status.isDelivered = true;
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, titled),
              localized("PLAYER_MESSAGE_STREAM_ENDED"));
    status.isLivestream = false;
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, titled), "Final");
    // With no meta data the result is an empty string, not a missing one.
    EXPECT_EQ(ZelDefaultPreviewLayer::composeStartText(status, std::nullopt), "");
    // The checks above compare localized text with itself and would pass even if a key came back
    // untranslated; this makes sure that these keys have texts.
    for (const char* key :
         {"PLAYER_MESSAGE_STREAM_STARTS_SOON", "PLAYER_MESSAGE_STREAM_ENDED", "Zel_ERROR_TITLE"})
        EXPECT_NE(localized(key), key);
}

TEST_F(ZelDefaultPreviewLayerTest, CountsDownToTheStartAndPollsEachSecondOfTheLastMinute) {
    sim.http().reply("GET", statusPath, 200, R"({"isLive": false, "isDelivered": false})");
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    // 125 seconds are 2 minutes and 5 seconds, shown as 02 and 05 as soon as the configuration is
    // set, before a tick.
    auto config = scheduled(125);
    layer->setConfig(config);
    EXPECT_EQ(layer->countdownView()->minutesLabel()->text(), "02");
    EXPECT_EQ(layer->countdownView()->secondsLabel()->text(), "05");

    // Ticks every second; no poll while the start is a minute or more away.
    sim.advance(65);
    EXPECT_EQ(layer->countdownView()->minutesLabel()->text(), "01");
    EXPECT_EQ(layer->countdownView()->secondsLabel()->text(), "00");
    EXPECT_EQ(polls(), 0u);
    // From 59 s before the start each tick restarts the poll, which asks at once.
    sim.advance(1);
    EXPECT_EQ(polls(), 1u);
    // One poll at 59 seconds left and one for each of the next 59 ticks make 60. At zero the
    // countdown is still visible, and the text changes only on the tick after it.
    sim.advance(59);
    EXPECT_EQ(polls(), 60u);
    EXPECT_EQ(layer->countdownView()->secondsLabel()->text(), "00");
    EXPECT_FALSE(layer->countdownView()->isHidden());
    EXPECT_EQ(layer->titleLabel()->text(),
              "Final\n" + localized("Stream starts on") + " 01.01.2026 - 00:02");

    // The tick after the start: one more poll, the countdown stops and hides.
    sim.advance(1);
    EXPECT_EQ(polls(), 61u);
    EXPECT_TRUE(layer->countdownView()->isHidden());
    EXPECT_EQ(layer->countdownTimer(), nullptr);
    EXPECT_EQ(layer->titleLabel()->text(), localized("PLAYER_MESSAGE_STREAM_STARTS_SOON"));
    // Then every 60 s.
    sim.advance(59);
    EXPECT_EQ(polls(), 61u);
    sim.advance(1);
    EXPECT_EQ(polls(), 62u);
    sim.advance(60);
    EXPECT_EQ(polls(), 63u);
    EXPECT_NE(layer->updateTimer(), nullptr);

    // A new status object each reply, shared with the configuration.
    auto before = config->status();
    sim.http().reply("GET", statusPath, 200, R"({"isLive": true})");
    sim.advance(60);
    EXPECT_NE(config->status(), before);
    EXPECT_TRUE(config->status()->isLive);
    // The reply named neither the livestream flag nor the path; both must be carried over from the
    // old status, or the layer would lose its kind and its poll address.
    EXPECT_TRUE(config->status()->isLivestream);
    EXPECT_EQ(config->status()->updatePath, statusPath);
    EXPECT_FALSE(layer->button()->isHidden());
    EXPECT_EQ(layer->titleLabel()->text(), "Final");
    EXPECT_EQ(layer->updateTimer(), nullptr);
    // A live answer ends the polling for good: nothing is left in the event loop, and ten more
    // minutes keep the total at 63 + 1 = 64.
    sim.runUntilIdle();
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
    sim.advance(600);
    EXPECT_EQ(polls(), 64u);
}

TEST_F(ZelDefaultPreviewLayerTest, PollAnswersChangeOnlyWhatTheyCarryAsBooleans) {
    // A field counts only if it is a JSON boolean in an object from a successful reply. The string
    // "true", the number 1, null, a bare array or boolean, broken JSON and a 500 reply leave the
    // status as it was, and polling goes on.
    struct Case {
        const char* reply;
        int status;
        bool live;
        bool delivered;
        bool pollRuns;
    } cases[] = {
        {R"({"isLive": "true"})", 200, false, false, true},
        {R"({"isLive": 1, "isDelivered": null})", 200, false, false, true},
        {R"([true])", 200, false, false, true},
        {R"(true)", 200, false, false, true},
        {"not json", 200, false, false, true},
        {R"({"isLive": true})", 500, false, false, true},
        {R"({"isDelivered": true})", 200, false, true, false},
        {R"({"isLive": true, "other": 1})", 200, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        sim.http().reply("GET", statusPath, c.status, c.reply);
        auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
        // 30 seconds is inside the last minute, so the first tick already polls and a single
        // second is enough for each row.
        auto config = scheduled(30);
        layer->setConfig(config);
        sim.advance(1);
        EXPECT_EQ(config->status()->isLive, c.live);
        EXPECT_EQ(config->status()->isDelivered, c.delivered);
        // Polling ends on a live as well as on a delivered answer, and the countdown goes with it;
        // the button appears for live alone.
        EXPECT_EQ(layer->updateTimer() != nullptr, c.pollRuns);
        EXPECT_EQ(layer->countdownView()->isHidden(), !c.pollRuns);
        EXPECT_EQ(layer->button()->isHidden(), !c.live);
        if (c.delivered) {
            EXPECT_EQ(layer->titleLabel()->text(), localized("PLAYER_MESSAGE_STREAM_ENDED"));
        }
        // Ends this row's timers before the next row installs a different reply for the same
        // address.
        layer->reset();
    }
}

TEST_F(ZelDefaultPreviewLayerTest, AutoplayTapsThePlayButtonWhenAPollMakesTheEventLive) {
    sim.http().reply("GET", statusPath, 200, R"({"isLive": true})");
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    int taps = 0;
    // The tap control's own action is counted, so autoplay must go through the same path as a
    // viewer's tap.
    layer->tapControl()->addAction([&](Control&, unsigned) { ++taps; }, touchUpInside);
    auto config = scheduled(30);
    config->playbackOptions()->autoplay = true;
    layer->setConfig(config);
    // Setting the configuration does not tap yet, because the event is not live until the first
    // poll at 1 second says so.
    EXPECT_EQ(taps, 0);
    sim.advance(1);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(layer->button()->isHidden());

    // Without autoplay a live answer only shows the button.
    auto other = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    int otherTaps = 0;
    other->tapControl()->addAction([&](Control&, unsigned) { ++otherTaps; }, touchUpInside);
    other->setConfig(scheduled(30));
    sim.advance(1);
    EXPECT_EQ(otherTaps, 0);
    EXPECT_FALSE(other->button()->isHidden());
}

TEST_F(ZelDefaultPreviewLayerTest, StartAlreadyPassedCountsOneTickThenPolls) {
    sim.http().reply("GET", statusPath, 200, R"({})");
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    layer->setConfig(scheduled(-5));
    EXPECT_FALSE(layer->countdownView()->isHidden());
    // The remaining time is not clamped at zero: five seconds past the start show as -5 until the
    // first tick hides the countdown.
    EXPECT_EQ(layer->countdownView()->secondsLabel()->text(), "-5");
    EXPECT_EQ(layer->titleLabel()->text(), localized("PLAYER_MESSAGE_STREAM_STARTS_SOON"));
    // Assigning a configuration never asks by itself here; the first poll waits for the first
    // tick, even though the start has passed.
    EXPECT_EQ(polls(), 0u);
    sim.advance(1);
    EXPECT_EQ(polls(), 1u);
    EXPECT_TRUE(layer->countdownView()->isHidden());
    EXPECT_EQ(layer->countdownTimer(), nullptr);
    EXPECT_NE(layer->updateTimer(), nullptr);
}

TEST_F(ZelDefaultPreviewLayerTest, PollsOnlyWebAddresses) {
    // Other schemes, plain text and an empty path must all produce no request. They differ from
    // the last case below only in the address.
    for (const char* path : {"file:///var/status.json", "ftp://status.example/7", "not a url", "",
                             "javascript:alert(1)"}) {
        SCOPED_TRACE(path);
        auto layer = ZelDefaultPreviewLayer::create();
        layer->setConfig(scheduled(10, path));
        // Ten seconds before the start each tick would poll, so three seconds give three chances
        // for a wrong request.
        sim.advance(3);
        EXPECT_TRUE(sim.http().requests().empty());
        // The poll timer runs on without effect until a reset.
        EXPECT_NE(layer->updateTimer(), nullptr);
        layer->reset();
    }
    auto layer = ZelDefaultPreviewLayer::create();
    // URL schemes are case-insensitive, so the upper-case form has to be accepted as a web
    // address.
    layer->setConfig(scheduled(10, "HTTP://status.example/events/7"));
    sim.advance(1);
    EXPECT_EQ(sim.http().requests().size(), 1u);
}

TEST_F(ZelDefaultPreviewLayerTest, AnAnswerAskedBeforeTheLiveOneDoesNotTakeThePlayButtonAway) {
    // A slow status service: each answer tells what held when it was asked.
    sim.http().reply("GET", statusPath, 200, R"({"isLive": false})", {}, 3.0);
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    auto config = scheduled(5);
    layer->setConfig(config);
    // Half a second past the fifth tick: the countdown is at zero but still running, and the ticks
    // at 1 to 5 seconds have each polled.
    sim.advance(5.5);
    ASSERT_EQ(polls(), 5u);

    // The broadcast begins; the poll of the tick that ends the countdown hears it first.
    sim.http().reply("GET", statusPath, 200, R"({"isLive": true})", {}, 0.1);
    // The tick at 6 seconds asks and is answered at 6.1, inside this step. The answers to the
    // polls at 4 and 5 seconds would be due at 7 and 8, after the live one, and still say not
    // live.
    sim.advance(0.7);
    ASSERT_EQ(polls(), 6u);
    ASSERT_FALSE(layer->button()->isHidden());
    ASSERT_EQ(layer->updateTimer(), nullptr);

    // Long enough for each late answer to have arrived and for a 60-second poll to fire if one
    // were still running.
    sim.advance(120);
    EXPECT_FALSE(layer->button()->isHidden()) << "the answers still on their way are stale";
    EXPECT_TRUE(config->status()->isLive);
    EXPECT_EQ(layer->titleLabel()->text(), "Final");
    EXPECT_EQ(polls(), 6u);
}

TEST_F(ZelDefaultPreviewLayerTest, ResetOrDroppingThePreviewLeavesNoTimerNorPendingReply) {
    // The poll at 1 second would be answered at 6, well after the reset below.
    sim.http().reply("GET", statusPath, 200, R"({"isLive": true})", {}, 5.0);
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    auto config = scheduled(30);
    layer->setConfig(config);
    sim.advance(1);
    ASSERT_EQ(polls(), 1u);
    ASSERT_NE(layer->countdownTimer(), nullptr);
    ASSERT_NE(layer->updateTimer(), nullptr);

    layer->reset();
    EXPECT_EQ(layer->countdownTimer(), nullptr);
    EXPECT_EQ(layer->updateTimer(), nullptr);
    EXPECT_TRUE(layer->button()->isHidden());
    EXPECT_TRUE(layer->countdownView()->isHidden());
    // The picture is cleared and made transparent, so the next one can fade in from nothing.
    EXPECT_EQ(layer->imageView()->alpha(), 0);
    EXPECT_EQ(layer->imageView()->image(), nullptr);
    EXPECT_FALSE(layer->titleLabel()->text().has_value());
    // As in the error layer, a reset clears the display but keeps what was assigned.
    EXPECT_EQ(layer->config(), config);
    sim.advance(10);
    // The reply that was on its way is dropped.
    EXPECT_FALSE(config->status()->isLive);
    EXPECT_TRUE(layer->button()->isHidden());
    EXPECT_EQ(sim.loop().pendingCount(), 0u);

    // Taken off the stack without a reset and no longer held: its timers go with it.
    std::weak_ptr<ZelDefaultPreviewLayer> weak;
    {
        auto dropped = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
        // One second starts both timers and leaves a delayed reply under way when the last strong
        // reference goes out of scope.
        dropped->setConfig(scheduled(30));
        sim.advance(1);
        weak = dropped;
    }
    sim.advance(10);
    // This fails if a timer or a waiting reply holds the layer strongly.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
}

TEST_F(ZelDefaultPreviewLayerTest, PictureFadesInOnceLoadedAndTitleHidingFollowsTheSetting) {
    auto layer = ZelDefaultPreviewLayer::create({0, 0, 400, 300});
    layer->setConfig(live());
    // The image arrives at once, so the view's alpha is already the final 1.0 while the
    // presentation value, which is what is drawn, is still on its way there.
    EXPECT_EQ(layer->imageView()->alpha(), 1.0);
    EXPECT_LT(layer->imageView()->presentation().alpha, 1.0);
    // The fade is complete after 0.33 seconds.
    sim.advance(0.33);
    EXPECT_NEAR(layer->imageView()->presentation().alpha, 1.0, 1e-9);

    layer->setTitleHidden(true);
    EXPECT_TRUE(layer->titleLabel()->isHidden());
    layer->setTitleHidden(false);
    EXPECT_FALSE(layer->titleLabel()->isHidden());

    // Set on a counting-down event, an alignment applies until the next content update.
    layer->setConfig(scheduled(600));
    layer->setTitleAlignment(ZelAlignment::bottom);
    EXPECT_EQ(layer->titleLabel()->textAlignment(), TextAlignment::left);
    // The hidden flag does not change here; the call matters because it refreshes the content,
    // which puts a pending live stream back to centred text.
    layer->setTitleHidden(false);
    EXPECT_EQ(layer->titleLabel()->textAlignment(), TextAlignment::center);
}
