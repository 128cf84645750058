// The host's hooks on the player's road: the configuration and preview delegates, a host
// error layer, custom messages on a failure, and the retry a heartbeat failure offers.

#include "zel/ZelBundle.hpp"
#include "zel/ZelPlayerCustomLayerDelegate.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelErrorLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelPreviewLayer.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <optional>

using namespace zel;
using zel::test::PlayerTest;

namespace {

// A missing list and an empty one both count as nothing stacked.
bool stacks(const ZelPlayer& player, ZelLayerType type) {
    auto layers = player.controlLayer(type);
    return layers && !layers->empty();
}

// Gives null unless exactly one error layer is stacked, so a test that gets a layer back also
// knows that failures did not pile up overlays.
std::shared_ptr<ZelErrorLayer> stackedErrorLayer(const ZelPlayer& player) {
    auto layers = player.controlLayer(ZelLayerType::error);
    if (!layers || layers->size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<ZelErrorLayer>(layers->front());
}

// Answers every question with the same replacement and keeps what it was asked about, so a test
// can check both the number of questions and the configuration passed in.
class ReplacingConfigDelegate : public ZelPlayerConfigDelegate {
public:
    std::shared_ptr<ZelPlayerConfig> replacement;
    std::vector<std::shared_ptr<ZelPlayerConfig>> asked;
    std::shared_ptr<ZelPlayerConfig>
    playerConfig(ZelPlayer&, std::shared_ptr<ZelPlayerConfig> config) override {
        asked.push_back(config);
        return replacement;
    }
};

class AnsweringPreviewDelegate : public ZelPreviewLayerDelegate {
public:
    explicit AnsweringPreviewDelegate(bool answer) : answer(answer) {}
    bool answer;
    // Counts the questions, so a test can tell a refusal from a delegate that was never asked.
    int asked = 0;
    bool shouldStartPlayback(ZelPlayer&) override {
        ++asked;
        return answer;
    }
};

/// Hands out one error layer, prepared by the test.
class PreparedErrorLayerDelegate : public ZelPlayerCustomLayerDelegate {
public:
    std::shared_ptr<ZelErrorLayer> layer;
    std::shared_ptr<ZelErrorLayer> errorLayer(ZelPlayer&, const ZelError&) override {
        // Returns the same object the test prepared, which lets the test compare pointers to see
        // whether the player stacked this layer or one of its own.
        return layer;
    }
};

/// Keeps every failure the host hears, whole.
class FailureRecorder : public ZelPlayerObserver {
public:
    std::vector<ZelError> failures;
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& error) override {
        // Stores a copy, because the reference is only certain to be valid during the call.
        failures.push_back(error);
    }
};

} // namespace

// The delegate's answer is the configuration of the road: it alone is adapted to the viewer's
// access, kept and played.
TEST_F(PlayerTest, AnotherConfigurationFromTheDelegateIsAdaptedStoredAndPlayed) {
    auto loaded = vodConfig();
    auto replacement = vodConfig(true, true, "https://cdn.example.com/other.m3u8");
    ZelFeatureConfig withoutDvr;
    withoutDvr.denyAccess(ZelFeatureType::dvr);
    loaded->setFeatures(withoutDvr);
    // Both configurations deny DVR, so either would lose it if adapted. Only the one that really
    // is adapted may end with DVR off and size 0; the loaded one must keep its 600.
    replacement->setFeatures(withoutDvr);
    auto delegate = std::make_shared<ReplacingConfigDelegate>();
    delegate->replacement = replacement;
    auto player = inlinePlayer(loaded);
    player->setConfigDelegate(delegate);
    player->start();
    sim.advance(1.0);

    // One entry means the delegate was asked once, and with the loaded configuration rather than
    // its own replacement.
    EXPECT_EQ(delegate->asked, std::vector<std::shared_ptr<ZelPlayerConfig>>{loaded});
    EXPECT_EQ(player->config(), replacement);
    EXPECT_FALSE(replacement->dvr()->enabled);
    EXPECT_EQ(replacement->dvr()->size, 0u);
    EXPECT_TRUE(loaded->dvr()->enabled);
    EXPECT_EQ(loaded->dvr()->size, 600u);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->config(), replacement);
    ASSERT_TRUE(session->asset()->streamUrl());
    // Only the path is compared, so a query added to the stream address does not matter.
    EXPECT_EQ(session->asset()->streamUrl()->path(), "/other.m3u8");
    releaseAndSettle(player);
}

// A tap on the preview asks the preview delegate, when there is one; a refusal leaves the
// preview, the configuration and the road as they were.
TEST_F(PlayerTest, APreviewTapStartsPlaybackUnlessTheDelegateRefuses) {
    // The empty optional stands for a player without a preview delegate, which is a different case
    // from a delegate that answers no.
    for (const std::optional<bool> answer :
         {std::optional<bool>{}, std::optional(true), std::optional(false)}) {
        SCOPED_TRACE(answer ? (*answer ? "delegate agrees" : "delegate refuses") : "no delegate");
        // Autoplay is off, so the player stops at its preview and the tap decides what happens
        // next.
        auto player = inlinePlayer(vodConfig(false));
        std::shared_ptr<AnsweringPreviewDelegate> delegate;
        if (answer) {
            delegate = std::make_shared<AnsweringPreviewDelegate>(*answer);
            player->setPreviewLayerDelegate(delegate);
        }
        player->start();
        sim.advance(1.0);
        auto previews = player->controlLayer(ZelLayerType::preview);
        ASSERT_TRUE(previews && previews->size() == 1u);
        auto preview = std::dynamic_pointer_cast<ZelPreviewLayer>(previews->front());
        ASSERT_TRUE(preview && preview->tapControl());

        preview->tapControl()->sendActions(
            static_cast<unsigned>(platform::ui::ControlEvent::touchUpInside));
        sim.advance(1.0);
        if (delegate) {
            EXPECT_EQ(delegate->asked, 1);
        }
        // No delegate counts as consent: empty gives true, true gives true, false gives false. The
        // expectations below all follow from this one value.
        const bool starts = answer.value_or(true);
        EXPECT_EQ(stacks(*player, ZelLayerType::preview), !starts);
        // An accepted tap also turns autoplay on in the configuration; a refused one must leave it
        // off.
        EXPECT_EQ(player->config()->playbackOptions()->autoplay, starts);
        EXPECT_EQ(bool(ZelPlayerTestPeer::mediaSession(*player)), starts);
        if (starts) {
            EXPECT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
        } else {
            EXPECT_TRUE(player->state()->isInitializing(ZelPlayerInitializingState::configProvided))
                << toString(*player->state());
        }
        releaseAndSettle(player);
    }
}

// A host error layer that comes with an error of its own keeps it, action included; one
// without gets the failure.
TEST_F(PlayerTest, AHostErrorLayerWithItsOwnErrorIsStackedUnchanged) {
    // The missing document makes loading the configuration fail, which is the error the host's
    // layer is asked for.
    sim.http().reply("GET", "https://config.example.com/gone.json", 404, "");
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "layer with its own error" : "empty layer");
        // The action captures this counter by reference, so it has to outlive the layer's use in
        // this round.
        int hostActions = 0;
        auto delegate = std::make_shared<PreparedErrorLayerDelegate>();
        delegate->layer = ZelDefaultErrorLayer::create();
        if (prepared)
            delegate->layer->setError(errorWith(ZelErrorType::heartbeatValidationError,
                                                "Come back later", 42, std::nullopt,
                                                ZelErrorAction{"Host", [&] { ++hostActions; }}));
        auto player = inlinePlayer(
            ZelPlayerConfigConvertible::fromString("https://config.example.com/gone.json"));
        player->setCustomLayerDelegate(delegate);
        player->start();
        sim.advance(1.0);
        ASSERT_TRUE(player->state()->isError());

        auto layer = stackedErrorLayer(*player);
        // The prepared layer is never null, so this also fails when no layer, or more than one, is
        // stacked.
        ASSERT_EQ(layer, delegate->layer);
        ASSERT_TRUE(layer->error());
        const auto& shown = *layer->error();
        if (prepared) {
            // 501 is the public code of the error type set above and 42 its internal code. Had the
            // player overwritten the error, the code would be the 100 of the failed configuration.
            EXPECT_EQ(shown.code(), 501);
            EXPECT_EQ(shown.internalCode(), 42);
            EXPECT_EQ(shown.localizedDescription(), "Come back later");
            ASSERT_TRUE(shown.action());
            EXPECT_EQ(shown.action()->title, "Host");
            // Runs the stored action directly, showing that the host's own callback survived and
            // not just its title.
            shown.action()->action();
            EXPECT_EQ(hostActions, 1);
        } else {
            EXPECT_EQ(shown.code(), 100);
            // A failed configuration offers no action, so nothing of the kind may appear on a
            // layer that was handed in empty.
            EXPECT_FALSE(shown.action());
        }
        releaseAndSettle(player);
    }
}

// A failure the player ends with carries the configuration's custom text for its internal
// code, to the host and onto the overlay. Without a stream URL the direct provider fails with
// 1100, which the asset passes on as its 1101 with the provider's internal code.
TEST_F(PlayerTest, AFailureCarriesTheCustomMessageOfItsInternalCode) {
    auto config = vodConfig(true, true, "");
    auto messages = std::make_shared<ZelCustomMessageProvider>();
    // Both codes of the same failure get a text, so the result shows which one is looked up: with
    // code 1101 and internal code 1100, the text under error1100 must win.
    messages->customMessages = std::map<std::string, std::string>{
        {"error1101", "Keyed by the public code"}, {"error1100", "Nothing to watch yet"}};
    config->setCustomMessageProvider(messages);
    auto failures = std::make_shared<FailureRecorder>();
    auto player = inlinePlayer(config);
    player->add(failures);
    player->start();
    sim.advance(1.0);

    ASSERT_TRUE(player->state()->isError()) << toString(*player->state());
    EXPECT_EQ(player->state()->asError()->error.localizedDescription(), "Nothing to watch yet");
    // Exactly one report: the provider's failure and the asset's wrapped one must not both reach
    // the host.
    ASSERT_EQ(failures->failures.size(), 1u);
    const auto& failure = failures->failures[0];
    EXPECT_EQ(failure.code(), 1101);
    EXPECT_EQ(failure.internalCode(), 1100);
    EXPECT_EQ(failure.localizedDescription(), "Nothing to watch yet");
    auto layer = stackedErrorLayer(*player);
    ASSERT_TRUE(layer && layer->error());
    EXPECT_EQ(layer->error()->localizedDescription(), "Nothing to watch yet");
    releaseAndSettle(player);
}

// A heartbeat validation failure suspends the session: the player stays active under an
// overlay that shows the session's error as reported and offers a retry, which removes the
// overlay and plays again after a new heartbeat start.
TEST_F(PlayerTest, AHeartbeatFailureOffersARetryWhileThePlayerStaysActive) {
    const std::string init = "https://hb.example.com/init";
    const std::string validate = "https://hb.example.com/validate";
    sim.http().reply("*", init, 200, R"({"data":"T1"})");
    // The start request succeeds but validation is refused, so playback begins normally and is
    // interrupted later.
    sim.http().reply("*", validate, 401, "");
    auto config = vodConfig();
    config->setHeartbeat(ZelHeartbeat::create(std::nullopt, platform::Url::parse(init),
                                              platform::Url::parse(validate), true, 30.0,
                                              std::nullopt, ZelUrlRequestMethod::get));
    auto messages = std::make_shared<ZelCustomMessageProvider>();
    // A text for the public code is set on purpose: the overlay is expected not to use it, because
    // the player has not ended with this failure.
    messages->customMessages = std::map<std::string, std::string>{{"error501", "Custom 501"}};
    config->setCustomMessageProvider(messages);
    platform::av::SimMediaScript longClip;
    // Long enough that the video cannot complete during the roughly 33 s this test runs; an ended
    // video would hide the suspension.
    longClip.duration = 600.0;
    // The script is looked up by the address the media player receives, which carries the DVR
    // window as a query.
    backend->script(std::string(streamUrl) + "?dw=600", longClip);
    auto player = inlinePlayer(config);
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    auto session = ZelPlayerTestPeer::mediaSession(*player);

    // At 1 s the session was active; by 32 s the refused validation must have suspended it.
    sim.advance(31.0);
    ASSERT_TRUE(session->state()->isSuspended());
    EXPECT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    // The same session stays in place, which is what makes a retry possible without loading
    // everything again.
    EXPECT_EQ(ZelPlayerTestPeer::mediaSession(*player), session);
    auto layer = stackedErrorLayer(*player);
    ASSERT_TRUE(layer && layer->error());
    EXPECT_EQ(layer->error()->code(), 501);
    // The expected text is that of a plain error of this type, so the custom text set above must
    // not appear.
    EXPECT_EQ(layer->error()->localizedDescription(),
              error(ZelErrorType::heartbeatValidationError).localizedDescription());
    ASSERT_TRUE(layer->error()->action());
    EXPECT_EQ(layer->error()->action()->title, localized("ACTION_RETRY"));

    // Counted before the retry, so the later check asks for exactly one new start request, however
    // many went out earlier.
    const auto inits = sim.http().requestsTo("*", init).size();
    // Must be switched before the retry runs, or a validation after it would be refused again.
    sim.http().reply("*", validate, 204, "");
    layer->error()->action()->action();
    sim.advance(1.0);
    EXPECT_FALSE(stacks(*player, ZelLayerType::error));
    EXPECT_EQ(sim.http().requestsTo("*", init).size(), inits + 1);
    // Checks the pointer taken before the failure, so it is the suspended session itself that
    // resumes and not a successor.
    EXPECT_TRUE(session->state()->isActive());
    EXPECT_TRUE(session->streamData()->isVideoPlaying());
    EXPECT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());
    releaseAndSettle(player);
}
