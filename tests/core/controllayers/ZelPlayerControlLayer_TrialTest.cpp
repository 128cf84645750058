/*
 * Runs the trial control layer in simulated time and checks its layout, control bindings, fading
 * and teardown. One fixture puts the layer on a bare view with its own binding, so the tests can
 * send touches, switch the output label and read frames and alpha directly. The other registers
 * the layer for a theme and lets a whole player build, replace and release it. Private parts are
 * reached through the test peer. Time moves only through sim.advance, so each wait is an exact
 * distance from the event that last armed the 5 s countdown.
 */
#include "zel/ZelPlayerControlLayer_Trial.hpp"
#include "ZelPlayerControlLayer_TrialTestPeer.hpp"
#include "zel/cast/ZelCastButton.hpp"
#include "zel/cast/ZelChromeCastDialogView.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/controls/ZelControlLayerPlayerAccess.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include "../../ui/GoldenImage.hpp"
#include "../controls/ControlBindingTestSupport.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;
using Status = ZelPlayerControlLayer_Trial::DeviceTraitStatus;
using Parts = ZelPlayerControlLayer_TrialTestPeer;

namespace {

// Turns a status back into the pair of size classes that produces it, so a picture can be taken
// for a chosen status. The switch has no default; compactWidthRegularHeight leaves it by break and
// takes the final return, which also gives the function a value for a number outside the enum.
TraitCollection traitsOf(Status status) {
    using enum UserInterfaceSizeClass;
    switch (status) {
    case Status::regularWidthRegularHeight:
        return {regular, regular};
    case Status::regularWidthCompactHeight:
        return {regular, compact};
    case Status::compactWidthCompactHeight:
        return {compact, compact};
    case Status::compactWidthRegularHeight:
        break;
    }
    return {compact, regular};
}

// A layer over a 667 × 375 picture, bound to a binding of its own.
class TrialLayerTest : public ::testing::Test {
protected:
    // The members already exist when this body runs, so the layer's 5 s countdown has been armed
    // by then. No simulated time passes here, so the tests can count from zero.
    TrialLayerTest() {
        Application::shared().reset();
        root->addSubview(layer);
        layer->setFrame(root->bounds());
        root->layoutIfNeeded();
    }
    // Goes through the layer pointer without a check, so a test that drops the layer must put
    // another one in its place before it ends.
    ~TrialLayerTest() override {
        layer->reset();
        Application::shared().reset();
    }

    // The value the content view is set to, not what is on screen: it jumps to 0 as soon as a fade
    // starts. The value in between is found in presentation().alpha.
    double alpha() const { return Parts(*layer).contentView()->alpha(); }
    /// An empty spot of the picture, away from every control.
    void tapPicture() { touches.tap(Point{160, 120}); }
    // Matches by pointer identity: the binder must hold this very view, and another control of the
    // same kind does not count.
    bool bound(const ViewPtr& view) const {
        for (const auto& record : binding->binder()->controls())
            if (record.control == view)
                return true;
        return false;
    }
    std::optional<Color> background() const {
        return Parts(*layer).contentView()->backgroundColor();
    }

    // Declared first, so the simulated platform is there before the layer arms its timer and is
    // destroyed after the layer.
    zel::test::SimPlatform sim;
    // The expected frames derive from this size: the centre is 667 / 2 = 333.5 and 375 / 2 =
    // 187.5, and a quarter of the width is 166.75.
    std::shared_ptr<View> root = View::create({0, 0, 667, 375});
    // Kept by the fixture as well as given to the layer, so a test can still look at the binder's
    // controls once the layer has let go of its binding.
    std::shared_ptr<ZelPlayerControlBinding> binding = ZelPlayerControlBinding::create();
    std::shared_ptr<ZelPlayerControlLayer_Trial> layer =
        ZelPlayerControlLayer_Trial::create(binding);
    // Touches enter at the root and have to find their target, while sendActions in the tests
    // calls a control directly and skips that search.
    TouchSimulator touches{root};
};

} // namespace

// Runs each pair of size classes through both the status and the resulting layout. An unspecified
// class in either direction gives compactWidthRegularHeight, and with it the smallest button, even
// when the other class is regular.
TEST_F(TrialLayerTest, CentreButtonSizeFollowsTheScreensSizeClasses) {
    using enum UserInterfaceSizeClass;
    // The screen's traits, the status they should give, and the side of the square centre button
    // in points.
    struct Case {
        TraitCollection traits;
        Status status;
        double side;
    } cases[] = {
        {{regular, regular}, Status::regularWidthRegularHeight, 150},
        {{compact, regular}, Status::compactWidthRegularHeight, 65},
        {{regular, compact}, Status::regularWidthCompactHeight, 155},
        {{compact, compact}, Status::compactWidthCompactHeight, 155},
        {{unspecified, regular}, Status::compactWidthRegularHeight, 65},
        {{regular, unspecified}, Status::compactWidthRegularHeight, 65},
        {{unspecified, unspecified}, Status::compactWidthRegularHeight, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.traits.horizontalSizeClass) << "/"
                                        << int(c.traits.verticalSizeClass));
        // Has to come before the layout, which picks the button's size from the screen's traits.
        Screen::setTraitCollectionOverride(c.traits);
        EXPECT_EQ(ZelPlayerControlLayer_Trial::currentDeviceTraitStatus(), c.status);
        // The layer's frame is the same for every case, so without this call nothing would ask for
        // a new layout and the previous case's size would remain.
        layer->setNeedsLayout();
        root->layoutIfNeeded();
        const Rect toggle = Parts(*layer).playPauseToggleButton()->frame();
        EXPECT_EQ(toggle.size, (Size{c.side, c.side}));
        EXPECT_EQ(toggle.center(), (Point{333.5, 187.5}));
        // The share is the button's centre as a fraction of the width: 667 × 0.25 = 166.75 for
        // back and 667 × 0.75 = 500.25 for forward.
        for (const auto& [button, share] : {std::pair{Parts(*layer).seekBackButton(), 0.25},
                                            std::pair{Parts(*layer).seekForwardButton(), 0.75}}) {
            // Seek buttons are three quarters of the centre button: a side of 150 gives 112.5, 65
            // gives 48.75 and 155 gives 116.25.
            EXPECT_EQ(button->frame().size, (Size{c.side * 0.75, c.side * 0.75}));
            EXPECT_NEAR(button->frame().center().x, 667 * share, 1e-9);
            EXPECT_NEAR(button->frame().center().y, 187.5, 1e-9);
            EXPECT_EQ(button->titleEdgeInsets, (EdgeInsets{10, -40, 10, 0}));
        }
    }
}

// The real screen: a tablet is regular both ways even for a small inline player; a phone
// turns compact in height when it turns to landscape.
TEST_F(TrialLayerTest, StatusFollowsTheMainScreenNotTheLayer) {
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::pad);
    EXPECT_EQ(ZelPlayerControlLayer_Trial::currentDeviceTraitStatus(),
              Status::regularWidthRegularHeight);
    // Small enough that a size taken from the layer's own bounds would differ; the button must
    // still get the 150 of a regular screen.
    layer->setFrame({0, 0, 320, 180});
    layer->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(Parts(*layer).playPauseToggleButton()->frame().size.width, 150);
}

TEST_F(TrialLayerTest, LayoutOfTheRowsAndTheRightHandColumn) {
    const auto at = [](const ViewPtr& v) { return v->frame(); };
    EXPECT_EQ(Parts(*layer).contentView()->frame(), Rect(0, 0, 667, 375));
    // Inset 16 from the top and right edges: x is 667 - 16 - 38 = 613.
    EXPECT_EQ(at(Parts(*layer).dismissButton()), Rect(667 - 16 - 38, 16, 38, 38));
    EXPECT_EQ(at(Parts(*layer).fullscreenButton()).size, (Size{38, 38}));
    EXPECT_EQ(at(Parts(*layer).fullscreenButton()).maxX(), 667 - 2.5);
    EXPECT_EQ(at(Parts(*layer).progressSlider()).maxY(), 375 - 10);
    // Ends 8 before the volume slider: x is 166.75 - 8 - 38 = 120.75. Its middle, 5 + 19 = 24, is
    // also the slider's, 14 + 10 = 24.
    EXPECT_EQ(at(Parts(*layer).muteButton()), Rect(166.75 - 8 - 38, 5, 38, 38));
    // Half the layer's width, starting at a quarter of it, so the slider is centred.
    EXPECT_EQ(at(Parts(*layer).volumeSlider()), Rect(166.75, 14, 333.5, 20));
    // The fullscreen button starts at 664.5 - 38 = 626.5, so the label ends at 618.5 and a long
    // text cannot run under the button.
    EXPECT_EQ(at(Parts(*layer).outputChannelLabel()).maxX(),
              at(Parts(*layer).fullscreenButton()).minX() - 8);
    EXPECT_EQ(at(Parts(*layer).elapsedTimeLabel()).minX(), 10);
    EXPECT_EQ(at(Parts(*layer).livestreamOffsetLabel()).minX(), 10);
    // The cast button above the route button, both 38 × 38, centred on the centre button.
    const auto& column = Parts(*layer).externalEventStackView();
    // An assertion rather than an expectation, because the next lines index both entries.
    ASSERT_EQ(column->arrangedSubviews().size(), 2u);
    EXPECT_EQ(column->arrangedSubviews()[0], Parts(*layer).chromeCastButton());
    EXPECT_EQ(column->arrangedSubviews()[1], Parts(*layer).mpVolume());
    EXPECT_FALSE(Parts(*layer).mpVolume()->showsVolumeSlider());
    EXPECT_EQ(at(column).maxX(), 667 - 5);
    EXPECT_NEAR(at(column).center().y, 187.5, 1e-9);
    EXPECT_EQ(Parts(*layer).chromeCastButton()->frame().size, (Size{38, 38}));
    EXPECT_EQ(Parts(*layer).mpVolume()->frame().size, (Size{38, 38}));
    EXPECT_LT(Parts(*layer).chromeCastButton()->frame().minY(),
              Parts(*layer).mpVolume()->frame().minY());
    EXPECT_EQ(Parts(*layer).loadingView()->center(), (Point{333.5, 187.5}));
    EXPECT_FALSE(Parts(*layer).titleLabel()->superview()) << "the title has no place on screen";
    EXPECT_EQ(background(), Color::black().withAlpha(0.3));
}

TEST_F(TrialLayerTest, EveryControlIsBoundByItsKindAndTheOutputLabelHasItsTexts) {
    // The element type is spelled out because the controls have different pointer types, from
    // which a plain braced list could not deduce a common one.
    for (const ViewPtr& view : std::initializer_list<ViewPtr>{
             Parts(*layer).dismissButton(), Parts(*layer).playPauseToggleButton(),
             Parts(*layer).fullscreenButton(), Parts(*layer).progressSlider(),
             Parts(*layer).elapsedTimeLabel(), Parts(*layer).durationTimeLabel(),
             Parts(*layer).livestreamOffsetLabel(), Parts(*layer).liveButton(),
             Parts(*layer).seekBackButton(), Parts(*layer).seekForwardButton(),
             Parts(*layer).loadingView(), Parts(*layer).muteButton(), Parts(*layer).volumeSlider(),
             Parts(*layer).outputChannelLabel(), Parts(*layer).chromeCastButton()})
        EXPECT_TRUE(bound(view)) << view->typeName();
    const auto& label = *Parts(*layer).outputChannelLabel();
    EXPECT_EQ(label.multiState(), ZelMediaSessionOutputChannel::avPlayer);
    // Playing on the device itself has no text, so the label only shows something for external
    // playback.
    EXPECT_FALSE(label.text());
    EXPECT_EQ(label.textsForStates().at(ZelMediaSessionOutputChannel::airPlay),
              "Playing on AirPlay");
    EXPECT_EQ(label.textsForStates().at(ZelMediaSessionOutputChannel::chromeCast),
              "Playing on ChromeCast");
    // The layer listens to its own label; the external playback tests switch the channel through
    // this label and watch the layer react.
    EXPECT_EQ(label.delegate(), layer);
    EXPECT_EQ(Parts(*layer).liveButton()->title(controlNormal), "Live");
}

// With no touch the controls fade 5 s after the layer was made, over 0.33 s; a tap shows them
// and hides them again, each tap restarting the countdown.
TEST_F(TrialLayerTest, ControlsFadeFiveSecondsAfterCreationAndTapsToggleThem) {
    sim.advance(4.99);
    EXPECT_EQ(alpha(), 1);
    // Now at 5.01 s: the fade has begun and the target alpha is already 0, though the picture is
    // still fading.
    sim.advance(0.02);
    EXPECT_EQ(alpha(), 0);
    // At 5.175 s the fade is 0.175 / 0.33, a little over half, done. The wide bounds of 0.2 and
    // 0.8 leave room for the animation's curve.
    sim.advance(0.165);
    EXPECT_GT(Parts(*layer).contentView()->presentation().alpha, 0.2) << "fading over 0.33 s";
    EXPECT_LT(Parts(*layer).contentView()->presentation().alpha, 0.8);
    // At 5.345 s, just past the end of the fade at 5.33 s.
    sim.advance(0.17);
    EXPECT_EQ(Parts(*layer).contentView()->presentation().alpha, 0);
    // With the content view faded out, the recogniser sits on the layer itself, so that a tap can
    // bring the controls back. Once they are shown it returns to the content view.
    EXPECT_EQ(Parts(*layer).gestureRecognizer()->view().get(), layer.get())
        << "the hidden layer listens";

    // The spot is clear of the seek back button even at its largest, 116.25: that one starts at
    // 187.5 - 58.125 = 129.375, below the tap's y of 120.
    tapPicture();
    EXPECT_EQ(alpha(), 1);
    EXPECT_EQ(Parts(*layer).gestureRecognizer()->view(), Parts(*layer).contentView());
    sim.advance(4.9);
    EXPECT_EQ(alpha(), 1);
    tapPicture(); // hides at once
    EXPECT_EQ(alpha(), 0);
    // Twice the countdown, to show that a timer running out on hidden controls does not toggle
    // them back.
    sim.advance(10);
    EXPECT_EQ(alpha(), 0) << "the countdown of hidden controls keeps them hidden";
    tapPicture();
    sim.advance(5.01);
    EXPECT_EQ(alpha(), 0);
}

// Each wait of 4 s is shorter than the countdown, but two in a row are longer. The controls can
// only still be visible after the second if the tap between them started a new 5 s.
TEST_F(TrialLayerTest, ButtonTapsRestartTheCountdownButTheDismissButtonDoesNot) {
    sim.advance(4);
    Parts(*layer).playPauseToggleButton()->sendActions(touchUpInside);
    sim.advance(4);
    EXPECT_EQ(alpha(), 1);
    for (const auto& button : {Parts(*layer).fullscreenButton(), Parts(*layer).liveButton(),
                               Parts(*layer).seekBackButton(), Parts(*layer).seekForwardButton(),
                               Parts(*layer).muteButton()}) {
        button->sendActions(touchUpInside);
        sim.advance(4);
        EXPECT_EQ(alpha(), 1) << button->typeName();
    }
    // Kept out of the loop because its pointer type differs from that of the multistate buttons in
    // the list.
    Parts(*layer).chromeCastButton()->sendActions(touchUpInside);
    sim.advance(4);
    EXPECT_EQ(alpha(), 1);
    Parts(*layer).dismissButton()->sendActions(touchUpInside);
    // 4 + 1.01 = 5.01 s since the cast button's tap: the controls go on that tap's schedule, so
    // the dismiss button added no time.
    sim.advance(1.01);
    EXPECT_EQ(alpha(), 0);
}

TEST_F(TrialLayerTest, HoldingASliderKeepsTheControlsForTheHoldAndFiveSecondsMore) {
    for (const auto& slider : {Parts(*layer).progressSlider(), Parts(*layer).volumeSlider()}) {
        // Leaves the controls shown with a fresh countdown from either state. In the first round
        // they are visible, so this tap hides them and a second one shows them; in the next round
        // they have faded and one tap is enough.
        tapPicture();
        if (alpha() == 0)
            tapPicture();
        ASSERT_EQ(alpha(), 1);
        slider->sendActions(touchDown);
        // Four countdowns long: a held slider suspends the fading instead of merely restarting it.
        sim.advance(20);
        EXPECT_EQ(alpha(), 1);
        // The finger may leave the slider before lifting, so a release outside must end the hold
        // as well; otherwise the controls would stay for good.
        slider->sendActions(touchUpOutside);
        sim.advance(4.99);
        EXPECT_EQ(alpha(), 1);
        sim.advance(0.02);
        EXPECT_EQ(alpha(), 0);
    }
}

// While the picture plays elsewhere the controls stay, whatever is tapped; back on the device
// the backdrop lightens and the controls hide 5 s later.
TEST_F(TrialLayerTest, ExternalPlaybackHoldsTheControlsOnADarkerBackdrop) {
    // Starts from hidden controls, so the switch to an external channel has to bring them back by
    // itself.
    sim.advance(6);
    ASSERT_EQ(alpha(), 0);
    for (auto channel :
         {ZelMediaSessionOutputChannel::chromeCast, ZelMediaSessionOutputChannel::airPlay}) {
        Parts(*layer).outputChannelLabel()->setMultiState(channel);
        EXPECT_EQ(alpha(), 1);
        // No timer at all, rather than one that is restarted: nothing is left that could hide the
        // controls during external playback.
        EXPECT_FALSE(Parts(*layer).fadingTimer());
        sim.advance(0.4);
        EXPECT_EQ(background(), Color::black().withAlpha(0.75));
        EXPECT_TRUE(Parts(*layer).outputChannelLabel()->text());
        // An odd number of taps, so a plain toggle would end with the controls hidden.
        for (int tap = 0; tap < 3; ++tap)
            tapPicture();
        Parts(*layer).playPauseToggleButton()->sendActions(touchUpInside);
        // Press and release in one call. On local playback the release would start the countdown;
        // here it must not.
        Parts(*layer).progressSlider()->sendActions(touchDown | touchUpInside);
        sim.advance(30);
        EXPECT_EQ(alpha(), 1);
    }
    Parts(*layer).outputChannelLabel()->setMultiState(ZelMediaSessionOutputChannel::avPlayer);
    EXPECT_FALSE(Parts(*layer).outputChannelLabel()->text());
    // Just past the 0.33 s change of backdrop, from 0.75 back to 0.3.
    sim.advance(0.34);
    EXPECT_EQ(background(), Color::black().withAlpha(0.3));
    // 5.24 s after the switch and still visible: the countdown does not start at the switch but
    // after the 0.33 s change, so the controls go at about 5.33 s. The next step ends at 5.44 s.
    sim.advance(4.9);
    EXPECT_EQ(alpha(), 1);
    sim.advance(0.2);
    EXPECT_EQ(alpha(), 0);
}

// Made while the picture already plays on AirPlay: binding the label switches it during the
// build, so the countdown armed earlier is cancelled and the controls stay.
TEST_F(TrialLayerTest, MadeDuringAirPlayKeepsItsControls) {
    auto target = zel::test::RecordingPlaybackTarget::vod();
    // Set before the target is bound and the layer is made, so the layer meets AirPlay as its
    // starting state and not as a later change.
    target->data->setOutputChannel(ZelMediaSessionOutputChannel::airPlay);
    auto other = ZelPlayerControlBinding::create();
    other->bindControlable(target);
    auto airPlayLayer = ZelPlayerControlLayer_Trial::create(other);
    EXPECT_EQ(Parts(*airPlayLayer).outputChannelLabel()->multiState(),
              ZelMediaSessionOutputChannel::airPlay);
    EXPECT_FALSE(Parts(*airPlayLayer).fadingTimer());
    sim.advance(10);
    EXPECT_EQ(Parts(*airPlayLayer).contentView()->alpha(), 1);
    EXPECT_EQ(Parts(*airPlayLayer).contentView()->backgroundColor(),
              Color::black().withAlpha(0.75));
    // The fixture resets only its own layer, so this one is reset here.
    airPlayLayer->reset();
}

TEST_F(TrialLayerTest, SchemeWritesTheSeekStepOnBothSeekButtonsAndMetaDataTheTitle) {
    auto scheme = std::make_shared<ZelPlayerControlsScheme>();
    scheme->seekButtonSeconds = 30;
    layer->setPlayerControlsScheme(scheme);
    for (const auto& button : {Parts(*layer).seekBackButton(), Parts(*layer).seekForwardButton()}) {
        EXPECT_EQ(button->title(controlNormal), "30");
    }
    // Without a scheme the buttons fall back to a step of "0"; the previous "30" must not remain.
    layer->setPlayerControlsScheme(nullptr);
    EXPECT_EQ(Parts(*layer).seekForwardButton()->title(controlNormal), "0");

    ZelPlayerConfigMetaData metaData;
    metaData.title = "Final";
    layer->setMetaData(metaData);
    EXPECT_EQ(Parts(*layer).titleLabel()->text(), "Final");
    // Missing metadata clears the title instead of leaving the previous one.
    layer->setMetaData(std::nullopt);
    EXPECT_FALSE(Parts(*layer).titleLabel()->text());
}

// Reset ends the layer's own reactions and takes its controls out of the binding.
TEST_F(TrialLayerTest, ResetEndsTimersTapsAndBindings) {
    std::weak_ptr<ZelCastButton> castButton = Parts(*layer).chromeCastButton();
    layer->reset();
    EXPECT_FALSE(Parts(*layer).fadingTimer());
    EXPECT_TRUE(binding->binder()->controls().empty());
    // Well past 5 s, yet the controls stay: the countdown ended with the reset, and reset itself
    // does not hide them.
    sim.advance(10);
    EXPECT_EQ(alpha(), 1);
    // The tap would hide the controls and the button would arm the countdown if either reaction
    // were still connected.
    tapPicture();
    Parts(*layer).playPauseToggleButton()->sendActions(touchUpInside);
    sim.advance(10);
    EXPECT_EQ(alpha(), 1);
    EXPECT_FALSE(Parts(*layer).fadingTimer());
    EXPECT_FALSE(Parts(*layer).controlBinding());
    layer->reset(); // twice is harmless
}

// Taken out of the stack (another control layer took its place), the layer lets go of its
// controls' bindings too, and frees itself when its holders let go.
TEST_F(TrialLayerTest, LeavingTheStackUnbindsTheControls) {
    std::weak_ptr<ZelPlayerControlLayer_Trial> weak = layer;
    // Leaving the view tree does the unbinding without a call to the layer's reset(). It also
    // drops the root's hold on the layer, so the fixture's pointer is the one left to release.
    layer->removeFromSuperview();
    EXPECT_TRUE(binding->binder()->controls().empty());
    EXPECT_FALSE(Parts(*layer).fadingTimer());
    // This resets the shared pointer, not the layer: layer.reset() gives up ownership, while
    // layer->reset() would tear down the layer's reactions.
    layer.reset();
    EXPECT_FALSE(weak.lock());
    layer = ZelPlayerControlLayer_Trial::create(binding); // for the fixture's reset
}

namespace {

// Registers the layer with the shared builder for the length of one test. The destructor erases
// the entry, because the builder outlives the fixture and would otherwise carry the theme into
// later tests.
class TrialRoadTest : public zel::test::PlayerTest {
protected:
    // The key that registration, removal and the player's config have to agree on.
    static constexpr std::int64_t theme = 7;
    TrialRoadTest() {
        ZelPlayerBuilder::shared().addControlOverlay<ZelPlayerControlLayer_Trial>(theme);
    }
    ~TrialRoadTest() override {
        ZelPlayerBuilder::shared().controlOverlayFactory->map.erase(theme);
    }
};

} // namespace

// A host registers the layer for a theme; a player of that theme makes it when playback runs
// and tells the host, and its release leaves the layer holding nothing.
TEST_F(TrialRoadTest, RegisteredThemeMakesTheLayerAndReleaseFreesIt) {
    auto config = vodConfig(true, false);
    config->setTheme(theme);
    auto player = inlinePlayer(config);
    player->start();
    sim.advance(1.0);
    player->play();
    sim.advance(2.0);
    auto views =
        ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::defaultControlLayer);
    // Checks the pointer before the size, since there may be no list for that layer type.
    ASSERT_TRUE(views && views->size() == 1u);
    auto layer = std::dynamic_pointer_cast<ZelPlayerControlLayer_Trial>(views->front());
    ASSERT_TRUE(layer);
    // The layer reaches its player through the access the player hands its controls.
    ASSERT_TRUE(layer->relatedPlayer());
    // The player's access, session, config and binding must be the same objects the player uses,
    // not equal copies; these comparisons are by pointer.
    EXPECT_EQ(layer->relatedPlayer(), ZelPlayerTestPeer::controlBinding(*player)->player());
    EXPECT_EQ(layer->relatedPlayer()->mediaSession(), ZelPlayerTestPeer::mediaSession(*player));
    EXPECT_EQ(layer->relatedPlayer()->config(), player->config());
    EXPECT_EQ(layer->playerConfig(), player->config());
    EXPECT_EQ(Parts(*layer).controlBinding(), ZelPlayerTestPeer::controlBinding(*player));
    EXPECT_EQ(Parts(*layer).playPauseToggleButton()->multiState(),
              ZelMultistateButtonState::playing);

    // The cast button shows the in-player cast dialog over the picture.
    Parts(*layer).chromeCastButton()->sendActions(touchUpInside);
    sim.advance(1.0);
    auto dialogs = ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::chromeCastDialog);
    ASSERT_TRUE(dialogs && dialogs->size() == 1u);
    // A weak handle, so that watching the dialog does not keep it alive.
    std::weak_ptr<View> dialog = dialogs->front();
    auto shown = std::dynamic_pointer_cast<ZelChromeCastDialogView>(dialogs->front());
    ASSERT_TRUE(shown && shown->dismiss());
    // Calls the dialog's own dismiss callback, with the view and layer type it belongs to, in
    // place of a tap inside the dialog.
    shown->dismiss()(dialogs->front(), ZelLayerType::chromeCastDialog, false);
    // The test's strong references must go first, or the check below would find the dialog alive
    // because of them and say nothing about the button.
    shown.reset();
    dialogs.reset();
    sim.advance(1.0);
    EXPECT_TRUE(dialog.lock()) << "kept by the bound button for its next tap";

    // Another control layer takes its place: the removed layer's cast button lets go of its
    // dialog (with the dialog's connection and device listener).
    ZelPlayerTestPeer::layerManager(*player)->updateWithOverlay(
        ZelPlayerControlLayerDefault::create(ZelPlayerTestPeer::controlBinding(*player)));
    sim.advance(1.0);
    // The test still holds the layer here, so the dialog was released by the layer's removal and
    // not by its destruction.
    EXPECT_FALSE(dialog.lock());
    EXPECT_FALSE(Parts(*layer).controlBinding());

    std::weak_ptr<ZelPlayerControlLayer_Trial> weak = layer;
    std::weak_ptr<ZelPlayer> weakPlayer = player;
    // The test's own layer pointer and list are dropped before the player is released; a reference
    // left here could keep the layer alive and fail the weak checks.
    layer.reset();
    views.reset();
    releaseAndSettle(player);
    player.reset();
    sim.advance(10);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(weakPlayer.lock());
}

// Pictures of the layer for each size class of the screen, with the picture on the device and
// on a cast receiver.
TEST_F(TrialLayerTest, GoldenSnapshotsByTraitStatusLocalAndExternal) {
    struct Case {
        Status status;
        Size size;
        const char* name;
    } cases[] = {
        {Status::regularWidthRegularHeight, {1024, 576}, "regular-regular"},
        {Status::compactWidthRegularHeight, {375, 211}, "compact-regular"},
        {Status::regularWidthCompactHeight, {736, 414}, "regular-compact"},
        {Status::compactWidthCompactHeight, {667, 375}, "compact-compact"},
    };
    auto target = zel::test::RecordingPlaybackTarget::vod(600);
    // Position and share have to agree: 150 s of 600 s is 0.25. The same pair is signalled below,
    // so labels and slider show one consistent state.
    target->data->setPositionSeconds(150);
    target->data->setPositionPercent(0.25f);
    target->data->setIsVideoPlaying(true);
    binding->bindControlable(target);
    binding->bindProvider(target);
    auto scheme = std::make_shared<ZelPlayerControlsScheme>();
    // The scheme goes to the binding and to the layer: the layer writes the step on its seek
    // buttons from the scheme it is given itself.
    binding->setPlayerControlsScheme(scheme);
    layer->setPlayerControlsScheme(scheme);
    target->delegate()->itemInitialized(target->data);
    target->delegate()->positionDidChangeTo(0.25f, 150);
    target->delegate()->bufferDidChangeTo(0.5f);
    target->delegate()->volumeDidChangeTo(0.6f);
    for (const auto& c : cases) {
        Screen::setTraitCollectionOverride(traitsOf(c.status));
        for (bool external : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (external ? " external" : " local"));
            Parts(*layer).outputChannelLabel()->setMultiState(
                external ? ZelMediaSessionOutputChannel::chromeCast
                         : ZelMediaSessionOutputChannel::avPlayer);
            // Outlasts the 0.33 s backdrop change, so no picture catches it halfway, and stays far
            // below the 5 s after which local controls would fade.
            sim.advance(0.5);
            auto scene = View::create({{0, 0}, c.size});
            scene->setBackgroundColor(Color::rgba(0.2, 0.35, 0.25));
            scene->addSubview(layer);
            layer->setFrame(scene->bounds());
            // The local and external pictures of a case have the same size, so the layout is asked
            // for explicitly.
            layer->setNeedsLayout();
            scene->layoutIfNeeded();
            Bitmap bitmap = Renderer::render(*scene, 1);
            // An expectation, so one differing picture does not stop the others from being
            // compared.
            EXPECT_TRUE(zel::test::matchesGolden(bitmap, std::string("zel-trial-layer-") + c.name +
                                                             (external ? "-external" : "-local")));
        }
    }
}
