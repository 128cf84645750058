/*
 * Takes players through their whole life on a simulated loop, clock, HTTP service and media
 * backend: from start to an active session, waiting at a preview, failing, being replaced and
 * being released. A test typically creates a player, starts it, advances simulated time and then
 * reads its state, layers and session, partly through the test peer. The fixture's observer
 * records calls as strings, so their order can be compared. The player registry is shared by the
 * whole process, so each test has to release its players, or it would change the master and the
 * counts that later tests see.
 */
#include "zel/layers/ZelDefaultPreviewLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/player/ZelPlayerRegistry.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <algorithm>

using namespace zel;
using zel::test::PlayerTest;

namespace {

using Events = std::vector<std::string>;

// Looks through the layer manager without checking it, so call it only while the player still has
// one.
bool hasLayer(const ZelPlayer& player, ZelLayerType type) {
    auto layers = ZelPlayerTestPeer::layerManager(player)->layers(type);
    return layers && !layers->empty();
}

/// A control layer of the host's own, stacked with `replaceControlLayer`.
class HostControlLayer : public platform::ui::View, public ZelPlayerControlLayer {
public:
    // Created through the view factory so that the layer is owned by a shared pointer from the
    // start, as layerView needs when it hands out the layer itself.
    static std::shared_ptr<HostControlLayer> create() { return View::make<HostControlLayer>(); }
    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> s) override { sizeClass_ = s; }
    void reset() override {}
    // The links to the player and its configuration are dropped and read back as null; only the
    // size class is kept. The tests need nothing but this layer's identity.
    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const override { return nullptr; }
    void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess>) override {}
    std::shared_ptr<ZelPlayerConfig> playerConfig() const override { return nullptr; }
    void setPlayerConfig(std::shared_ptr<ZelPlayerConfig>) override {}

protected:
    // The constructor is protected, so the factory in the base view needs this friendship to build
    // the layer.
    friend class platform::ui::View;
    HostControlLayer() : View(platform::ui::Rect{}) {}

private:
    std::shared_ptr<ZelSizeClass> sizeClass_;
};

} // namespace

TEST_F(PlayerTest, AutoplayLiveRoadPassesEveryInitialisingStateToActiveSession) {
    auto player = inlinePlayer(vodConfig());
    // The first player registered while there is no master becomes the master.
    EXPECT_TRUE(player->isMaster());
    player->start();
    sim.runUntilIdle();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    // Compares the complete list, so an extra, missing or reordered call fails the test. When a
    // step is added to the road on purpose, this list has to change with it.
    EXPECT_EQ(
        observer->sinceLastReset(),
        (Events{"state initializing(readyToInitialize)", "state initializing(loadingConfig)",
                "state initializing(configProvided)", "state initializing(requestingStreamUrl)",
                "state initializing(streamUrlProvided)", "initializesMediaSession",
                "state initializing(initializingMediaSession)",
                // active(initializing), then active(playing) with the control layer step
                "state activeMediaSession", "didActivateMediaSession", "state readyToPlay",
                "state activeMediaSession"}));
    EXPECT_FALSE(hasLayer(*player, ZelLayerType::loading));
    EXPECT_TRUE(ZelPlayerTestPeer::mediaSession(*player));
    releaseAndSettle(player);
}

// The player adds its control layer on a playing state only while none is stacked: a layer the
// host stacked first stays, and one the host took away comes back with the next play.
TEST_F(PlayerTest, TheControlLayerIsAddedWhileNoneIsStacked) {
    // Without autoplay the player stops at configProvided, which leaves time to stack the host's
    // layer before the first playing state.
    auto player = inlinePlayer(vodConfig(false));
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::configProvided));
    auto hostLayer = HostControlLayer::create();
    player->replaceControlLayer(hostLayer);

    player->play();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    auto stacked = player->controlLayer(ZelLayerType::defaultControlLayer);
    // A size of one rules out both a replaced layer and a second one stacked on top.
    ASSERT_TRUE(stacked && stacked->size() == 1u);
    EXPECT_EQ(stacked->front().get(), hostLayer.get());

    player->removeLayer(hostLayer, ZelLayerType::defaultControlLayer, false);
    // The player adds its layer when playback enters the playing state, so removing the host's
    // layer is not enough; a pause followed by play brings that state about again.
    player->pause();
    sim.advance(1.0);
    player->play();
    sim.advance(1.0);
    stacked = player->controlLayer(ZelLayerType::defaultControlLayer);
    ASSERT_TRUE(stacked && stacked->size() == 1u);
    // The host's layer is still held here, so a different address really means a different layer.
    EXPECT_NE(stacked->front().get(), hostLayer.get());
    releaseAndSettle(player);
}

TEST_F(PlayerTest, PreviewWaitsForPlayWhenNotAutoplayingOrNotLive) {
    // Each pair fails just one of the two conditions: the first autoplays but is not live, the
    // second is live but does not autoplay. Either alone must be enough to hold the player at the
    // preview.
    for (auto [autoplay, live] : std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}) {
        auto player = inlinePlayer(vodConfig(autoplay, live));
        player->start();
        sim.advance(1.0);
        EXPECT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::configProvided));
        EXPECT_TRUE(hasLayer(*player, ZelLayerType::preview));
        EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));

        player->play();
        // Checked before time moves on: play switches autoplay on within the call.
        EXPECT_TRUE(player->config()->playbackOptions()->autoplay);
        sim.advance(1.0);
        EXPECT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
        releaseAndSettle(player);
    }
}

TEST_F(PlayerTest, ConfigurationFailureIsError100WithEveryCallInOrder) {
    sim.http().reply("GET", "https://config.example.com/missing.json", 404, "");
    auto player = inlinePlayer(
        ZelPlayerConfigConvertible::fromString("https://config.example.com/missing.json"));
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isError());
    EXPECT_EQ(player->state()->asError()->error.code(), 100);
    // The failure callback comes before the change to the error state, and no loadingConfig state
    // is reported on this road, unlike the road with a ready configuration.
    EXPECT_EQ(observer->sinceLastReset(), (Events{"state initializing(readyToInitialize)",
                                                  "didFailWith 100", "state error(100)"}));
    // The loading layer must be gone by the time the error layer shows, or the two would overlap.
    EXPECT_FALSE(hasLayer(*player, ZelLayerType::loading));
    ASSERT_TRUE(hasLayer(*player, ZelLayerType::error));
    releaseAndSettle(player);
}

TEST_F(PlayerTest, StreamUrlAndSessionErrorsTakeTheErrorRoad) {
    // No stream URL: the direct provider fails.
    auto noUrl = inlinePlayer(vodConfig(true, true, ""));
    noUrl->start();
    sim.advance(1.0);
    ASSERT_TRUE(noUrl->state()->isError());
    // Only the lower bound matters here: the failure has to come from the stream address step and
    // not from the configuration, which would give 100.
    EXPECT_GE(noUrl->state()->asError()->error.code(), 1100);
    EXPECT_TRUE(hasLayer(*noUrl, ZelLayerType::error));
    releaseAndSettle(noUrl);

    // The item fails to load: the session reports an error and the player fails with it.
    platform::av::SimMediaScript broken;
    broken.itemLoadError = platform::av::MediaError(-11849, "no data");
    // The stream URL reaches the media player with its DVR window.
    backend->script("https://cdn.example.com/broken.m3u8?dw=600", broken);
    auto failing = inlinePlayer(vodConfig(true, true, "https://cdn.example.com/broken.m3u8"));
    failing->start();
    sim.advance(2.0);
    ASSERT_TRUE(failing->state()->isError()) << toString(*failing->state());
    // The failing session is let go together with the failure, not kept until release.
    EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*failing));
    releaseAndSettle(failing);
}

TEST_F(PlayerTest, ReplaceResetsAndTheNextStartLoadsTheNewSource) {
    auto player = inlinePlayer(vodConfig());
    player->start();
    sim.advance(1.0);
    auto second = vodConfig(false, true, "https://cdn.example.com/other.m3u8");
    player->replace(second);
    // These checks run without advancing time, so the reset has to be complete when replace
    // returns. The new source is not loaded yet, which is why there is no configuration until the
    // next start.
    EXPECT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::readyToInitialize));
    EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
    EXPECT_FALSE(player->config());
    player->start();
    sim.advance(1.0);
    EXPECT_EQ(player->config(), second);
    // The second configuration has autoplay off, so its road ends at the preview instead of a
    // session.
    EXPECT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::configProvided));
    releaseAndSettle(player);
}

TEST_F(PlayerTest, StartDuringARoadDropsTheEarlierResult) {
    // The last argument delays the answer by 5 s, long enough for the replacement to overtake it.
    sim.http().reply("GET", "https://config.example.com/slow.json", 200, R"({"videoid":1})", {},
                     5.0);
    auto player = inlinePlayer(
        ZelPlayerConfigConvertible::fromString("https://config.example.com/slow.json"));
    player->start();
    sim.advance(1.0);
    player->replace(vodConfig(false));
    player->start();
    // Start plus 1 s plus 10 s is well past the 5 s delay. Had the old answer been accepted, the
    // id would be 1 instead of 0.
    sim.advance(10.0);
    ASSERT_TRUE(player->config());
    EXPECT_EQ(player->config()->id(), 0); // the slow document never arrived in this road
    releaseAndSettle(player);
}

TEST_F(PlayerTest, ReleaseCompletesOnceAndAReleasedPlayerIgnoresCalls) {
    auto player = inlinePlayer(vodConfig());
    player->start();
    sim.advance(1.0);
    int completions = 0;
    player->release([&] { ++completions; });
    // The different increments tell the outcomes apart: 1 means only the first callback ran, 100
    // only the second, 101 both.
    player->release([&] { completions += 100; });
    sim.advance(1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(player->state());
    EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
    // The test still owns the object, so these calls are valid; with its state gone, the player
    // must ignore them.
    player->start();
    player->play();
    sim.advance(1.0);
    EXPECT_FALSE(player->state());
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
}

// The presentation fades out before it is gone: a second release during the fade must not
// tear down again nor complete twice.
TEST_F(PlayerTest, ASecondReleaseDuringThePresentationFadeReturnsAtOnce) {
    auto player = ZelPlayerBuilder::shared().createPresentationPlayer(
        vodConfig(), host, ZelPlayerModeSettingsPresentation{}, rotation);
    player->add(observer);
    player->start();
    sim.advance(1.0);
    std::vector<std::string> completions;
    player->release([&] { completions.push_back("first"); });
    // 0.1 s is inside the fade, so the second release arrives while the first is unfinished. The
    // assertion that follows guards this timing if the fade is ever shortened.
    sim.advance(0.1);
    ASSERT_TRUE(completions.empty()) << "the fade is still running";
    player->release([&] { completions.push_back("second"); });
    sim.advance(1.0);
    // Names are recorded instead of a count to show which callback ran: the second is dropped, not
    // queued.
    EXPECT_EQ(completions, std::vector<std::string>{"first"});
    EXPECT_FALSE(player->state());
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
}

// Released from the first call on: a start or a replace during the fade must not begin a
// road that nothing would end.
TEST_F(PlayerTest, StartAndReplaceDuringThePresentationFadeDoNothing) {
    // Replace followed by start gets its own round, because replace resets the road and could
    // otherwise make a released player look startable again.
    for (const bool replaceFirst : {false, true}) {
        SCOPED_TRACE(replaceFirst ? "replace, then start" : "start");
        auto player = ZelPlayerBuilder::shared().createPresentationPlayer(
            vodConfig(), host, ZelPlayerModeSettingsPresentation{}, rotation);
        player->start();
        sim.advance(1.0);
        auto first = ZelPlayerTestPeer::mediaSession(*player);
        ASSERT_TRUE(first);
        std::weak_ptr<ZelMediaSession> firstSession = first;
        // The test gives up its own reference, or the session could never expire and the check at
        // the end would fail.
        first.reset();
        int completions = 0;
        player->release([&] { ++completions; });
        sim.advance(0.1);
        ASSERT_EQ(completions, 0) << "the fade is still running";
        // The observer joins after the release has begun and is emptied, so anything it holds
        // later was caused by the calls below.
        player->add(observer);
        observer->events.clear();
        if (replaceFirst)
            player->replace(vodConfig(true, true, "https://cdn.example.com/other.m3u8"));
        player->start();
        player->play();
        sim.advance(0.1);
        EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
        EXPECT_TRUE(observer->events.empty()) << testing::PrintToString(observer->events);
        // Long enough for the fade to finish, so the completion, the lost state and the freed
        // session and media player can all be checked.
        sim.advance(2.0);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(player->state());
        EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
        EXPECT_TRUE(firstSession.expired());
        EXPECT_TRUE(backend->players().empty());
    }
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
}

TEST_F(PlayerTest, AStatusAnswerThatLandsAfterReleaseStartsNothing) {
    // The preview polls the event's status once a second. The first answer makes the event
    // live and taps play by itself; the preview fades out. A second answer, slower to come,
    // lands while it still fades, after the host released the player.
    const char* statusUrl = "https://status.example.com/events/7";
    // The last argument is the delay of the answer: 1.2 s is longer than the polling interval, so
    // a second request goes out before the first is answered.
    sim.http().reply("GET", statusUrl, 200, R"({"isLive": true})", {}, 1.2);
    auto config = vodConfig(true, false);
    config->status()->isLivestream = true;
    // The date lies 30 s ahead of the simulated clock and the test runs for about 12 s, so the
    // event can only become live through the status answer. The clock is rounded because chrono
    // seconds take a whole number.
    config->status()->scheduledDate =
        std::chrono::system_clock::time_point(std::chrono::seconds(std::lround(sim.now() + 30)));
    config->status()->updatePath = statusUrl;
    auto player = inlinePlayer(config);
    player->start();
    sim.runUntilIdle();
    sim.advance(1.5);
    ASSERT_EQ(sim.http().requestsTo("GET", statusUrl).size(), 1u);
    // Affects only requests made from now on. The first left at about 1 s and lands near 2.2 s;
    // the second leaves at about 2 s and lands near 2.3 s, just after the release at 2.2 s.
    sim.http().reply("GET", statusUrl, 200, R"({"isLive": true})", {}, 0.3);
    sim.advance(0.7); // the first answer: live, the automatic tap, the fade begins
    ASSERT_EQ(sim.http().requestsTo("GET", statusUrl).size(), 2u);
    // Shows that the first answer did start playback, so there is a running session for the
    // release to end.
    EXPECT_TRUE(ZelPlayerTestPeer::mediaSession(*player));
    player->release();
    sim.advance(10.0);
    EXPECT_FALSE(player->state());
    EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
}

// Hosts read the session of the current road and the binding of the player's life.
TEST_F(PlayerTest, HostsReadTheMediaSessionAndTheControlBinding) {
    class SessionAnnouncements : public ZelPlayerObserver {
    public:
        std::vector<std::shared_ptr<ZelMediaSession>> sessions;
        void
        zelPlayerInitializesMediaSession(ZelPlayer&,
                                         const std::shared_ptr<ZelMediaSession>& session) override {
            sessions.push_back(session);
        }
    };
    auto announcements = std::make_shared<SessionAnnouncements>();
    auto player = inlinePlayer(vodConfig());
    player->add(announcements);
    // Kept to compare after the replace: the binding belongs to the player's whole life, while the
    // session belongs to a single road.
    const std::shared_ptr<ZelPlayerControlBinding> binding = player->controlBinding();
    ASSERT_TRUE(binding);
    EXPECT_FALSE(player->mediaSession());

    player->start();
    sim.advance(1.0);
    ASSERT_EQ(announcements->sessions.size(), 1u);
    EXPECT_EQ(player->mediaSession(), announcements->sessions[0]);
    EXPECT_TRUE(player->mediaSession()->state()->isActive());
    player->replace(vodConfig());
    // Replace drops the session at once, and nothing is announced until the next start.
    EXPECT_FALSE(player->mediaSession());
    EXPECT_EQ(player->controlBinding(), binding);

    releaseAndSettle(player);
    // The local copy still exists, so this checks that the player gave up its binding, not that
    // the binding was destroyed.
    EXPECT_FALSE(player->controlBinding());
    EXPECT_FALSE(player->mediaSession());
}

// The host's preview delegate releases the player while it is asked, then answers yes.
TEST_F(PlayerTest, APreviewDelegateThatReleasesThePlayerWhileAskedStartsNothing) {
    class ReleasingDelegate : public ZelPreviewLayerDelegate {
    public:
        bool shouldStartPlayback(ZelPlayer& player) override {
            ++asked;
            // The release happens inside the player's own call to this delegate and drops the
            // player's hold on it, so nothing after this line touches a member.
            player.release();
            return true;
        }
        int asked = 0;
    };
    auto player = inlinePlayer(vodConfig(false));
    auto delegate = std::make_shared<ReleasingDelegate>();
    std::weak_ptr<ReleasingDelegate> weakDelegate = delegate;
    // Moving hands over the test's only strong reference; the weak pointer then tells when the
    // last holder lets go.
    player->setPreviewLayerDelegate(std::move(delegate));
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(hasLayer(*player, ZelLayerType::preview));
    auto preview = std::dynamic_pointer_cast<ZelDefaultPreviewLayer>(
        ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::preview)->front());
    ASSERT_TRUE(preview);

    // Taps the real button, so the question, the release and the late yes all happen within one
    // call chain. The player has to notice after the answer that it no longer exists for the host.
    preview->button()->sendActions(platform::ui::touchUpInside);
    sim.advance(2.0);
    EXPECT_TRUE(weakDelegate.expired()) << "dropped with the release";
    EXPECT_FALSE(player->state());
    EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
}

TEST_F(PlayerTest, MasterRules) {
    auto first = inlinePlayer(vodConfig(false));
    auto second = inlinePlayer(vodConfig(false));
    EXPECT_TRUE(first->isMaster());
    EXPECT_FALSE(second->isMaster());
    // Making one player the master takes the role from the other, so there are never two.
    second->setIsMaster(true);
    EXPECT_FALSE(first->isMaster());
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().masterPlayer(), second);
    releaseAndSettle(second);
    EXPECT_FALSE(ZelPlayerRegistry::sharedInstance().masterPlayer()); // not handed on
    releaseAndSettle(first);
    // The role has been vacant since the second player was released, so the next new player takes
    // it even though the first one never got it back.
    auto third = inlinePlayer(vodConfig(false));
    EXPECT_TRUE(third->isMaster());
    releaseAndSettle(third);
}

TEST_F(PlayerTest, SetupCompletesLaterWithNoError) {
    int calls = 0;
    ZelPlayer::setup(ZelPlayerSetup("RECEIVER"), [&](const std::optional<ZelError>& e) {
        EXPECT_FALSE(e);
        ++calls;
    });
    // The callback must not run inside setup itself; it comes only when the loop gets its turn.
    EXPECT_EQ(calls, 0);
    sim.runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerTest, ManyCyclesLeaveNothingAlive) {
    // Every long-lived kind a cycle makes: players, sessions, assets, layer managers and the
    // views they placed, media players; replies, blocks and timers are what the loop holds.
    std::vector<std::weak_ptr<const void>> made;
    for (int i = 0; i < 200; ++i) {
        // Even rounds autoplay and reach a session, odd rounds stop at the preview, so both roads
        // are repeated 100 times.
        auto player = inlinePlayer(vodConfig(i % 2 == 0));
        made.push_back(player);
        made.push_back(ZelPlayerTestPeer::layerManager(*player));
        player->start();
        sim.advance(0.5);
        if (auto session = ZelPlayerTestPeer::mediaSession(*player)) {
            made.push_back(session);
            made.push_back(session->asset());
        }
        // Views and media players are collected before the release, while the container and the
        // backend still list them.
        for (const auto& view : container->subviews())
            made.push_back(view);
        for (const auto& media : backend->players())
            made.push_back(media);
        player->release();
        sim.advance(0.5);
    }
    // Gives long timers time to run out, so that whatever is still pending afterwards is a real
    // leftover.
    sim.advance(400.0);
    // Guards against a list too short to prove anything. Players and layer managers make 400
    // entries, sessions and assets of the 100 autoplaying rounds another 200, so exceeding 600
    // also takes views or media players.
    EXPECT_GT(made.size(), 600u);
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const auto& w) { return !w.expired(); }),
              0);
    EXPECT_TRUE(container->subviews().empty());
    EXPECT_TRUE(backend->players().empty());
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
}

// Play from the preview of a video without a usable stream: the stream-URL provider fails
// within the call, and the failure ends the road that is still asking it.
TEST_F(PlayerTest, PlayFromAPreviewWithoutAStreamFailsCleanly) {
    sim.http().reply("GET", "https://config.example.com/empty.json", 200, "{}");
    auto liveWithoutUrl = vodConfig(false, false, "");
    liveWithoutUrl->status()->isLivestream = true;
    const std::vector<std::pair<const char*, std::shared_ptr<ZelPlayerConfigConvertible>>> cases = {
        {"an empty document",
         ZelPlayerConfigConvertible::fromString("https://config.example.com/empty.json")},
        {"a live event without a stream URL", liveWithoutUrl},
        {"a video without a stream URL", vodConfig(false, true, "")},
    };
    for (const auto& [name, config] : cases) {
        SCOPED_TRACE(name);
        auto player = inlinePlayer(config);
        player->start();
        sim.advance(1.0);
        // A missing stream goes unnoticed until play: all three cases first arrive at the preview
        // like a valid video.
        ASSERT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::configProvided))
            << toString(*player->state());
        ASSERT_TRUE(hasLayer(*player, ZelLayerType::preview));

        player->play();
        // No time passes between play and this check, so the failure must be complete when the
        // call returns.
        ASSERT_TRUE(player->state()->isError()) << toString(*player->state());
        // The code is read from the state because the cases need not share one. The observer must
        // have heard the same number: a code of 1101, for example, has to appear as "didFailWith
        // 1101".
        const auto code = std::to_string(player->state()->asError()->error.code());
        sim.advance(1.0);
        const auto events = observer->sinceLastReset();
        EXPECT_NE(std::find(events.begin(), events.end(), "didFailWith " + code), events.end())
            << testing::PrintToString(events);
        EXPECT_TRUE(hasLayer(*player, ZelLayerType::error));
        EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
        releaseAndSettle(player);
    }
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
}

// A configuration handed over as it is, set to play at once, whose stream cannot even be asked
// for: the whole road, configuration to failure, runs inside `start()`, and the failure resets
// the road that is still setting itself up.
TEST_F(PlayerTest, StartOfAConfigurationThatFailsAtOnceFailsCleanly) {
    for (const bool withData : {false, true}) {
        SCOPED_TRACE(withData ? "provider without a stream" : "no provider data");
        auto config = vodConfig(true, true, "");
        // Names a provider but gives it no data, which fails earlier and with a code of its own.
        if (!withData)
            config->setStreamUrlProviderInput(ZelStreamUrlProviderInput{"Base", std::nullopt});
        auto player = inlinePlayer(config);
        player->start();
        sim.advance(1.0);
        ASSERT_TRUE(player->state()->isError()) << toString(*player->state());
        // Compares two truth values: without data the code must be 220, with data it must be
        // anything else.
        EXPECT_EQ(player->state()->asError()->error.code() == 220, !withData);
        EXPECT_TRUE(hasLayer(*player, ZelLayerType::error));
        // The failure strikes while start is still setting up, so the rest of that set-up must not
        // leave a loading layer above the error.
        EXPECT_FALSE(hasLayer(*player, ZelLayerType::loading));
        EXPECT_FALSE(ZelPlayerTestPeer::mediaSession(*player));
        releaseAndSettle(player);
    }
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
    // Nothing may stay scheduled for a road that was reset while it was being built.
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
}
