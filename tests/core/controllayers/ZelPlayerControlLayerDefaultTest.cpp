/*
 * Checks the default control layer in two settings. Some tests run a whole inline player on a
 * simulated clock and look at the layer that appears once playback has begun. Others build a bare
 * layer on a fresh control binding and drive it directly, without a player. The tests move time
 * with sim.advance, so fades and countdowns can be pinned to fractions of a second. Tests with a
 * player finish with releaseAndSettle, while those with a bare layer call reset on it.
 */
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "../controls/FakeControlLayerPlayer.hpp"
#include "DefaultControlLayerOf.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/config/ZelWatermark.hpp"
#include "zel/controllayers/ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"
#include "zel/controls/PlayerSeekViewHandler.hpp"
#include "zel/controls/ZelControlLayerPlayerAccess.hpp"
#include "zel/controls/ZelImageTextControl.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlOverlayDefaultSettingsOverlay.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace zel;
using namespace zel::platform;
using zel::test::PlayerTest;

namespace {

class ControlLayerTest : public PlayerTest {
protected:
    // Brings a player to the playing state, where the control layer exists. The second before
    // play() lets the start settle, and the two seconds after it let playback begin, so callers
    // get a player whose controls may already be counting down to their fade.
    std::shared_ptr<ZelPlayer> playing(std::shared_ptr<ZelPlayerConfig> config) {
        auto player = inlinePlayer(std::move(config));
        player->start();
        sim.advance(1.0);
        player->play(); // an on-demand video waits in the preview
        sim.advance(2.0);
        return player;
    }
    static std::shared_ptr<ZelPlayerControlLayerDefault> layerOf(const ZelPlayer& player) {
        return test::defaultControlLayerOf(player);
    }
    std::shared_ptr<ui::View> root() const { return appWindow; }
};

} // namespace

// The first playing state makes the layer and the watermark once; a resume after a pause
// neither stacks another nor reports readiness again.
TEST_F(ControlLayerTest, FirstPlayingCreatesOneLayerAndAResumeRepeatsNothing) {
    auto config = vodConfig(true, false);
    config->watermark()->isEnabled = true;
    auto player = playing(config);
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    // The layer reaches its player through the access the player hands its controls.
    ASSERT_TRUE(layer->relatedPlayer());
    // These compare pointers, not contents: the layer must share the very access object the
    // player's binding holds, and through it the same session and configuration.
    EXPECT_EQ(layer->relatedPlayer(), ZelPlayerTestPeer::controlBinding(*player)->player());
    EXPECT_EQ(layer->relatedPlayer()->mediaSession(), ZelPlayerTestPeer::mediaSession(*player));
    EXPECT_EQ(layer->relatedPlayer()->config(), player->config());
    EXPECT_EQ(layer->playerConfig(), player->config());
    // Counts exact matches in the observer's log since the player was made, so calling it again
    // after the resume would reveal a repeated event.
    auto countOf = [&](const std::string& event) {
        return std::count(observer->events.begin(), observer->events.end(), event);
    };
    EXPECT_EQ(countOf("didActivateMediaSession"), 1);
    const auto watermarks =
        ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::watermark);
    ASSERT_TRUE(watermarks);
    // The number is kept instead of being assumed to be one, because the later check is only that
    // a resume adds no further watermark.
    const auto watermarkCount = watermarks->size();

    // Pause and resume go straight to the media session, and each gets a second of simulated time
    // to reach the layer before anything is compared.
    ZelPlayerTestPeer::mediaSession(*player)->pause();
    sim.advance(1.0);
    ZelPlayerTestPeer::mediaSession(*player)->play();
    sim.advance(1.0);
    EXPECT_EQ(layerOf(*player), layer);
    EXPECT_EQ(
        ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::defaultControlLayer)->size(),
        1u);
    EXPECT_EQ(ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::watermark)->size(),
              watermarkCount);
    EXPECT_EQ(countOf("didActivateMediaSession"), 1);
    EXPECT_EQ(countOf("state readyToPlay"), 1);
    releaseAndSettle(player);
}

// The layer is built without a player, so its constraints and hiding depend only on the size class
// it is given and on the host's frame.
TEST_F(ControlLayerTest, ConstraintSetsFollowTheModeAndThumbHidesTheBottomRow) {
    auto binding = ZelPlayerControlBinding::create();
    auto layer = ZelPlayerControlLayerDefault::create(binding);
    auto host = ui::View::create({0, 0, 375, 211});
    host->addSubview(layer);
    layer->setFrame(host->bounds());
    host->layoutIfNeeded();
    auto toggle = layer->playPauseToggleButton()->frame();
    // The button is 104/3 points wide, about 34.67, and 52 high. The trailing stack ends 8 points
    // above the lower edge, at 211 - 8 = 203.
    EXPECT_NEAR(toggle.size.width, 104.0 / 3, 1e-6);
    EXPECT_NEAR(toggle.size.height, 52, 1e-6);
    EXPECT_NEAR(layer->trailingControlsStackView()->frame().maxY(), 211 - 8, 1e-6);
    // Before a size class is set, the portrait set must be active and the wide set inactive;
    // checking both sides catches a switch that turns one on without turning the other off.
    for (const auto& c : layer->constraintsPhonePortrait())
        EXPECT_TRUE(c->isActive());
    for (const auto& c : layer->constraintsPadAndPhoneLandscape())
        EXPECT_FALSE(c->isActive());

    // A size of 120 x 68 is classed as thumb, which the ASSERT confirms before the hidden flags
    // are read. Returning to 375 x 211 then shows that the hiding is undone and not permanent.
    layer->setPlayerSizeClass(ZelSizeClass::create({120, 68}));
    host->layoutIfNeeded();
    ASSERT_EQ(layer->playerSizeClass()->smartType(), ZelSizeClass::SmartType::thumb);
    EXPECT_TRUE(layer->trailingControlsStackView()->isHidden());
    EXPECT_TRUE(layer->leadingControlsStackView()->isHidden());
    EXPECT_TRUE(layer->progressSlider()->isHidden());
    layer->setPlayerSizeClass(ZelSizeClass::create({375, 211}));
    host->layoutIfNeeded();
    EXPECT_FALSE(layer->trailingControlsStackView()->isHidden());
    EXPECT_FALSE(layer->progressSlider()->isHidden());
    layer->reset();
}

// The label's width depends on whether the duration reaches an hour: 3599 s still gets 40 points
// and 3600 s gets 60. The last case drops back to 100 s to show that an earlier wide setting does
// not stick.
TEST_F(ControlLayerTest, ElapsedTimeWidthFollowsTheDuration) {
    auto layer = ZelPlayerControlLayerDefault::create(ZelPlayerControlBinding::create());
    auto host = ui::View::create({0, 0, 375, 211});
    host->addSubview(layer);
    layer->setFrame(host->bounds());
    struct Case {
        float duration;
        double width;
    } cases[] = {{3599, 40}, {3600, 60}, {100, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        layer->setupElapsedTimeConstraints(c.duration);
        host->layoutIfNeeded();
        EXPECT_NEAR(layer->elapsedTimeLabel()->frame().size.width, c.width, 1e-6);
        // Replacing the width must not move the label, which stays the first view in the leading
        // stack after each call.
        EXPECT_EQ(layer->leadingControlsStackView()->arrangedSubviews().front(),
                  layer->elapsedTimeLabel());
    }
    // The width is first set to 60, the value that differs from the short one. NaN and infinity
    // must then leave it alone; falling back to the short width would give 40 here.
    layer->setupElapsedTimeConstraints(3600);
    host->layoutIfNeeded();
    layer->setupElapsedTimeConstraints(std::nanf(""));
    layer->setupElapsedTimeConstraints(INFINITY);
    host->layoutIfNeeded();
    EXPECT_NEAR(layer->elapsedTimeLabel()->frame().size.width, 60, 1e-6);
    layer->reset();
}

// Fading on the virtual clock: hidden 5 s after the last use (over 0.33 s), a tap toggles,
// a pause keeps the controls, and taps then do nothing.
TEST_F(ControlLayerTest, ControlsFadeAfterFiveSecondsAndPauseKeepsThem) {
    auto player = playing(vodConfig());
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    auto content = layer->contentView();
    // Part of the countdown has already run inside playing(), so a pause and resume gives the
    // following steps a known starting point.
    ZelPlayerTestPeer::mediaSession(*player)->pause();
    sim.advance(0.5);
    ZelPlayerTestPeer::mediaSession(*player)->play(); // willPlay starts the countdown afresh
    sim.advance(0.1);
    EXPECT_EQ(content->alpha(), 1);
    // This reaches 4.9 s after the resume, just short of the 5 s limit. The next step goes to 5.44
    // s, past the end of the fade at about 5.33 s.
    sim.advance(4.8);
    EXPECT_EQ(content->alpha(), 1);
    sim.advance(0.2 + 0.34);
    EXPECT_EQ(content->alpha(), 0);

    ui::TouchSimulator touches(root());
    // The point is given in the layer's coordinates and converted with nullptr to window
    // coordinates, because the touch simulator works on the window.
    const auto centre = layer->convertTo(ui::Point{187, 60}, nullptr);
    touches.tap(centre);
    sim.advance(1.0);
    EXPECT_EQ(content->alpha(), 1) << "a tap brings the controls back";
    // Six seconds have now passed since the tap, more than the 5.33 s that the wait and the fade
    // take together.
    sim.advance(5.0);
    EXPECT_EQ(content->alpha(), 0) << "and the countdown starts again";

    ZelPlayerTestPeer::mediaSession(*player)->pause();
    sim.advance(0.5);
    EXPECT_EQ(content->alpha(), 1);
    EXPECT_FALSE(layer->fadingHandler()->timer());
    touches.tap(centre);
    // Six seconds would be enough for a whole countdown and fade, so controls that are still
    // visible show that the tap neither hid them nor started a timer.
    sim.advance(6.0);
    EXPECT_EQ(content->alpha(), 1) << "paused: taps do nothing";
    releaseAndSettle(player);
}

// The settings overlay opens only once the controls have faded, lists the tracks and switches
// the track on a tap; closing it brings the controls back with a fresh timer.
TEST_F(ControlLayerTest, SettingsOverlayOpensAfterTheFadeAndClosesBackToTheControls) {
    av::SimMediaScript script;
    script.duration = 600;
    script.audioOptions = {{"a1", "English", "English", "en"}, {"a2", "Deutsch", "Deutsch", "de"}};
    // The script is registered for this exact stream address before the player is made. Its two
    // audio options are the ones the overlay has to list later.
    backend->script(std::string(streamUrl) + "?dw=600", script);
    auto player = playing(vodConfig(true, false));
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->settingsButton()->isHidden());

    layer->settingsButton()->sendActions(ui::touchUpInside);
    EXPECT_FALSE(layer->playerSettingsOverlay()) << "waits for the fade";
    // Just longer than the 0.33 s fade, so the overlay that was absent a moment ago must exist now
    // and the controls must be fully transparent.
    sim.advance(0.34);
    auto overlay = layer->playerSettingsOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(layer->contentView()->alpha(), 0);
    sim.advance(0.34 + 0.6);
    auto above =
        ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::customLayerAboveControls);
    ASSERT_TRUE(above && !above->empty());
    EXPECT_EQ(above->front(), overlay);
    ASSERT_TRUE(overlay->audioTracks());
    EXPECT_EQ(overlay->audioTracks()->size(), 2u);

    // With the overlay open a pause must not bring the controls back, unlike a pause during plain
    // playback, which sets their alpha to 1.
    ZelPlayerTestPeer::mediaSession(*player)->pause();
    sim.advance(0.5);
    EXPECT_EQ(layer->contentView()->alpha(), 0) << "pause leaves the fading alone";

    overlay->closeButton()->sendActions(ui::touchUpInside);
    sim.advance(0.6);
    EXPECT_FALSE(layer->playerSettingsOverlay());
    EXPECT_EQ(layer->contentView()->alpha(), 1);
    releaseAndSettle(player);
}

// After reset the binder must hold no record of the listed controls, and the layer must have let
// go of both its player access and its binding.
TEST_F(ControlLayerTest, ResetUnbindsEveryControlTheLayerBound) {
    auto player = playing(vodConfig(true, false));
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    // Taken from the player's binding and kept here, because the layer's own controlBinding() is
    // null after reset and could no longer be asked.
    auto binder = ZelPlayerTestPeer::controlBinding(*player)->binder();
    auto bound = [&](const std::shared_ptr<ui::View>& view) {
        for (const auto& record : binder->controls())
            if (record.control == view)
                return true;
        return false;
    };
    // Without this check the later EXPECT_FALSE would also pass for labels that had never been
    // bound.
    ASSERT_TRUE(bound(layer->titleLabel()));
    ASSERT_TRUE(bound(layer->dateLabel()));
    layer->reset();
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
             layer->playPauseToggleButton(), layer->progressSlider(), layer->titleLabel(),
             layer->competitionLabel(), layer->dateLabel(), layer->loadingView()})
        EXPECT_FALSE(bound(view)) << view->typeName();
    EXPECT_FALSE(layer->relatedPlayer());
    EXPECT_FALSE(layer->controlBinding());
    layer->reset(); // a second reset finds nothing left
    releaseAndSettle(player);
}

// The scheme is put into the configuration before the player is made. Switching off the forward
// button must hide both its control and its touch view, while the back side stays usable.
TEST_F(ControlLayerTest, SchemeStepDrivesSeekLabelsAndGestures) {
    auto config = vodConfig(true, false);
    auto scheme = std::make_shared<ZelPlayerControlsScheme>();
    scheme->seekButtonSeconds = 10;
    scheme->seekForwardButtonEnabled = false;
    config->setPlayerControlsScheme(scheme);
    auto player = playing(config);
    auto layer = layerOf(*player);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->seekBackControl()->label()->text().value_or(""), "10");
    EXPECT_TRUE(layer->seekForwardControl()->isHidden());
    EXPECT_TRUE(layer->seekForwardView()->isHidden());
    EXPECT_FALSE(layer->seekBackView()->isHidden());
    auto channel = ZelPlayerTestPeer::mediaSession(*player)->selectedSessionController();
    ASSERT_TRUE(channel);
    // With the two seconds from playing() the playhead stands near 17 s, so a step of 10 s back
    // does not run into the start of the video.
    sim.advance(15.0); // room behind the playhead
    const double before = channel->streamData()->positionSeconds();
    std::shared_ptr<ui::TapGestureRecognizer> single;
    // Picks out the recognizer that needs a single tap, since the handler takes one by reference.
    // The ASSERT below keeps a null pointer from being dereferenced.
    for (const auto& r : layer->seekBackControl()->gestureRecognizers())
        if (auto tap = std::dynamic_pointer_cast<ui::TapGestureRecognizer>(r);
            tap && tap->numberOfTapsRequired == 1)
            single = tap;
    ASSERT_TRUE(single);
    layer->seekHandler()->seekBack(*single);
    sim.advance(1.0);
    // The second that passes after the seek is added back: from 17 s the position should be about
    // 17 - 10 + 1 = 8 s. Without the seek it would be near 18 s, far outside the tolerance of 0.8.
    EXPECT_NEAR(channel->streamData()->positionSeconds(), before - 10 + 1.0, 0.8);
    releaseAndSettle(player);
}

// At phone width the bottom row fits once its labels show: the slider ends 4 points before
// the trailing stack, and the fullscreen button stays inside the 12-point margin.
TEST_F(ControlLayerTest, BottomRowFitsAtPhoneWidth) {
    auto layer = ZelPlayerControlLayerDefault::create(ZelPlayerControlBinding::create());
    auto host = ui::View::create({0, 0, 375, 211});
    host->addSubview(layer);
    layer->setFrame(host->bounds());
    layer->durationTimeLabel()->setText("00:12");
    layer->elapsedTimeLabel()->setText("00:07");
    layer->setupElapsedTimeConstraints(12);
    host->layoutIfNeeded();
    // The labels are shown only after a first layout, so the second pass has to make room for them
    // in a row that is already laid out.
    layer->elapsedTimeLabel()->setHidden(false);
    layer->durationTimeLabel()->setHidden(false);
    host->layoutIfNeeded();
    auto slider = layer->progressSlider()->frame();
    auto stack = layer->trailingControlsStackView()->frame();
    // The button's frame is relative to its own superview, so its bounds are converted into the
    // layer's coordinates before the margin is measured.
    auto fullscreen =
        layer->fullscreenButton()->convertTo(layer->fullscreenButton()->bounds(), layer.get());
    // The slider starts after the 12-point margin, the 40-point label and a 4-point gap, at 56.
    // The fullscreen button must end at 375 - 12 = 363.
    EXPECT_NEAR(slider.minX(), 12 + 40 + 4, 1e-6);
    EXPECT_NEAR(slider.maxX(), stack.minX() - 4, 1e-6);
    EXPECT_GT(slider.width(), 100);
    EXPECT_NEAR(fullscreen.maxX(), 375 - 12, 1e-6);
    EXPECT_NEAR(fullscreen.width(), 36, 1e-6);
    layer->reset();
}

// The (unplaced) date label writes the event's date as "dd. MMMM HH:mm" in German, in the
// device's local time.
TEST_F(ControlLayerTest, DateLabelWritesTheEventDateInGermanLocalTime) {
    // The value is copied into a string before setenv runs, because the pointer from getenv may
    // not stay valid afterwards. The optional keeps an unset variable apart from an empty one.
    const char* previous = std::getenv("TZ");
    const std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1); // Central European time, without tzdata
    tzset();
    auto binding = ZelPlayerControlBinding::create();
    auto layer = ZelPlayerControlLayerDefault::create(binding);
    using namespace std::chrono;
    // The dates are UTC. 18:30 in March becomes 19:30 (one hour ahead), and 06:05 in July becomes
    // 08:05 (two hours). 23:00 on 31 December crosses into the new year. 00:59 on 25 October 2026
    // is the last minute before summer time ends at 01:00 UTC, so it still reads 02:59.
    struct Case {
        sys_seconds date;
        const char* text;
    } cases[] = {
        {sys_days{2026y / 3 / 5} + 18h + 30min, "05. März 19:30"},
        {sys_days{2026y / 7 / 14} + 6h + 5min, "14. Juli 08:05"},
        {sys_days{2026y / 12 / 31} + 23h, "01. Januar 00:00"},
        {sys_days{2026y / 10 / 25} + 0h + 59min, "25. Oktober 02:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto config = vodConfig();
        ZelPlayerConfigMetaData metaData;
        metaData.date = c.date;
        config->setMetaData(metaData);
        // Each case binds a new configuration to the same binding, so the label must be rewritten
        // every time and not just filled once.
        binding->bindConfig(config);
        EXPECT_EQ(layer->dateLabel()->text().value_or(""), c.text);
    }
    layer->reset();
    // The time zone belongs to the whole process, so it is put back for later tests, or removed if
    // it was not set before. The final tzset makes the C library read it again.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Without a player, on the narrow access: the output button asks for casting first; refused,
// the controls stay and no chooser opens; granted, the chooser goes above the controls once
// they faded. The promotion button asks for the withheld premium feature of the layer's
// configuration.
TEST_F(ControlLayerTest, OutputAndPromotionButtonsAskTheAccessForTheirFeature) {
    auto layer = ZelPlayerControlLayerDefault::create(ZelPlayerControlBinding::create());
    auto access = std::make_shared<zel::test::FakeControlLayerPlayer>();
    // The fake access needs a real layer manager, because the granted round looks for the chooser
    // among its layers.
    access->layerManager_ = ZelLayerManager::create();
    layer->setRelatedPlayer(access);
    EXPECT_EQ(layer->relatedPlayer(), access);
    // Refusal comes first, since a granted request leaves the controls faded and the chooser open.
    // The request list is cleared each round so that it holds just that round's question.
    for (bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "refused");
        access->grantsAccess = granted;
        access->accessRequests.clear();
        layer->externalChannelsButton()->sendActions(ui::touchUpInside);
        sim.advance(1.0);
        EXPECT_EQ(access->accessRequests, std::vector<ZelFeatureType>{ZelFeatureType::casting});
        EXPECT_EQ(bool(layer->playerChannelSelectionView()), granted);
        EXPECT_EQ(layer->contentView()->alpha(), granted ? 0 : 1);
    }
    auto above = access->layerManager_->layers(ZelLayerType::customLayerAboveControls);
    ASSERT_TRUE(above && above->size() == 1u);
    EXPECT_EQ(above->front(), layer->playerChannelSelectionView());

    auto config = vodConfig();
    // Two features are configured but only dvr is denied, so the button must ask for dvr and not
    // simply for the first in the list.
    ZelFeatureConfig features(std::vector<std::string>{"hd", "dvr"});
    features.denyAccess(ZelFeatureType::dvr);
    config->setFeatures(features);
    layer->setPlayerConfig(config);
    EXPECT_FALSE(layer->promotionButton()->isHidden());
    // The viewer reads the offer, not the key it is looked up under.
    EXPECT_EQ(layer->promotionButton()->title(ui::controlNormal).value_or(""), "Go premium");
    access->accessRequests.clear();
    layer->promotionButton()->sendActions(ui::touchUpInside);
    EXPECT_EQ(access->accessRequests, std::vector<ZelFeatureType>{ZelFeatureType::dvr});
    layer->reset();
    EXPECT_FALSE(layer->relatedPlayer());
}
