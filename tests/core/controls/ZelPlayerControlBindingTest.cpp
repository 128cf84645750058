/*
 * Drives a complete binding from both ends: taps on controls must arrive as commands at the bound
 * target, and signals, player modes, colours and schemes must arrive at the controls. Much of it
 * is about lifetime. Binding a new target, source or player has to let go of the previous one,
 * reset() drops the target but keeps the controls, and release() drops the controls as well. The
 * last test repeats these steps many times and checks through weak pointers that nothing survives.
 */
#include "ControlBindingTestSupport.hpp"
#include "ControlLooks.hpp"

#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlBindingCastHandler.hpp"
#include "zel/controls/ZelPlayerControlBindingObservers.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlValueProvider.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/controls/ZelPlayerControlsColorer.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform;
using namespace zel::test;
using Commands = std::vector<std::string>;

TEST(ZelPlayerControlBindingTest, NewBindingIsWiredAndEmpty) {
    auto binding = ZelPlayerControlBinding::create();
    // These compare identity, not content. The binder, the modifier and the binding must share the
    // same helpers, or a target or colour set through one would not be seen by the others.
    EXPECT_EQ(binding->binder()->controlsColorer, binding->controlsColorer());
    EXPECT_EQ(binding->binder()->modifier, binding->modifier());
    EXPECT_EQ(binding->binder()->valueProvider, binding->valueProvider());
    EXPECT_EQ(binding->modifier()->valueProvider(), binding->valueProvider());
    EXPECT_TRUE(binding->modifier()->delegate());
    EXPECT_EQ(binding->observers()->modifier(), binding->modifier());
    EXPECT_TRUE(binding->binder()->controls().empty());
    EXPECT_FALSE(binding->controlsColorer()->colorScheme.colors);
    EXPECT_FALSE(binding->controlsColorer()->colorScheme.shouldUseConfigColors);
    EXPECT_FALSE(binding->valueProvider()->playbackControlable());
    EXPECT_FALSE(binding->binder()->subscriptions()->seekSequence);
    // Nothing has been sought yet, and -1 lies below every slider position used in these tests.
    EXPECT_EQ(binding->binder()->subscriptions()->lastSeekValue, -1.0f);
}

TEST(ZelPlayerControlBindingTest, ControlsBoundBeforeATargetFollowItOnceBound) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto play = ZelMultistateButton::create();
    auto pause = ZelMultistateButton::create();
    auto elapsed = ui::Label::create();
    auto offset = ui::Label::create();
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindPlayButton(play);
    binding->bindPauseButton(pause);
    binding->bindElapsedTimeLabel(elapsed);
    binding->bindLivestreamOffsetLabel(offset);
    binding->bindProgressSlider(slider);
    // With no target the play button is ready to use, the pause button is off, and both time
    // labels are hidden because it is not known which kind of stream will come.
    EXPECT_EQ(look(*play), "paused");
    EXPECT_EQ(look(*pause), "paused off");
    EXPECT_TRUE(elapsed->isHidden());
    EXPECT_TRUE(offset->isHidden());

    auto live = RecordingPlaybackTarget::live(0.0f); // an empty seekable window
    // Set before binding and without a signal, so the looks below can only come from
    // bindControlable reading the target's data.
    live->data->setIsVideoPlaying(true);
    binding->bindControlable(live);
    EXPECT_EQ(look(*play), "playing off");
    EXPECT_EQ(look(*pause), "playing");
    // A live stream shows its offset instead of the elapsed time. The slider is off because the
    // seekable window has no length.
    EXPECT_TRUE(elapsed->isHidden());
    EXPECT_FALSE(offset->isHidden());
    EXPECT_FALSE(slider->isEnabled());

    // Re-targeted: the controls follow the new target and its commands go there.
    auto vod = RecordingPlaybackTarget::vod();
    // Each look checked for the live target must now turn round: play is available again, the
    // elapsed time replaces the offset and the slider is enabled.
    binding->bindControlable(vod);
    EXPECT_EQ(look(*play), "paused");
    EXPECT_FALSE(elapsed->isHidden());
    EXPECT_TRUE(offset->isHidden());
    EXPECT_TRUE(slider->isEnabled());
    play->sendActions(ui::touchUpInside);
    EXPECT_EQ(vod->commands, Commands{"play"});
    // The button was subscribed before either target existed, so the tap must look up the current
    // target and must not reach the earlier one.
    EXPECT_TRUE(live->commands.empty());
    EXPECT_EQ(binding->valueProvider()->playbackControlable(), vod);

    // Reset clears the target everywhere but keeps the controls and their subscriptions.
    binding->reset();
    // The target is held in several places. All of them have to be cleared, since one left behind
    // could still receive commands or supply values.
    EXPECT_FALSE(binding->playbackControlable());
    EXPECT_FALSE(binding->valueProvider()->playbackControlable());
    EXPECT_FALSE(binding->binder()->playbackControlable());
    EXPECT_FALSE(binding->binder()->subscriptions()->playbackControlable);
    // The five controls bound at the top of the test.
    EXPECT_EQ(binding->binder()->controls().size(), 5u);
    play->sendActions(ui::touchUpInside);
    // Still the single "play" from the tap before the reset; the second tap finds no target and
    // adds nothing.
    EXPECT_EQ(vod->commands, Commands{"play"});
    EXPECT_EQ(look(*play), "paused") << "controls stay as they were";
}

TEST(ZelPlayerControlBindingTest, TheSubscriptionsKeepTheTargetAliveTheBindingDoesNot) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto target = RecordingPlaybackTarget::vod();
    std::weak_ptr<RecordingPlaybackTarget> weak = target;
    binding->bindControlable(target);
    // Gives up the test's own reference, so from here on the target lives only through what the
    // binding's parts hold.
    target.reset();
    EXPECT_TRUE(weak.lock()) << "a target stays alive while controls are bound to it";
    EXPECT_TRUE(binding->playbackControlable());
    binding->reset();
    // The reset drops the last owner. The pointer that lock() returned earlier was a temporary and
    // did not prolong the target's life.
    EXPECT_FALSE(weak.lock());
}

TEST(ZelPlayerControlBindingTest, ANewSignalSourceDetachesTheOldOne) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto first = RecordingPlaybackTarget::vod();
    auto second = RecordingPlaybackTarget::vod();
    binding->bindProvider(first);
    EXPECT_EQ(first->delegate(), binding->observers());
    binding->bindProvider(second);
    // Without this detachment the old source would go on driving controls that now belong to the
    // second one.
    EXPECT_FALSE(first->delegate());
    EXPECT_EQ(second->delegate(), binding->observers());
    EXPECT_EQ(binding->playbackSignals(), second);
}

TEST(ZelPlayerControlBindingTest, PlayerModeDrivesDismissAndFullscreenButtons) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto dismiss = ZelMultistateButton::create();
    auto fullscreen = ZelMultistateButton::create();
    binding->bindDismissButton(dismiss);
    binding->bindFullscreenToggleButton(fullscreen);
    // A missing player does not hide the dismiss button, and the full screen button falls back to
    // inline.
    EXPECT_FALSE(dismiss->isHidden()) << "no player";
    EXPECT_EQ(look(*fullscreen), "inline");

    auto presented = std::make_shared<StubPlayer>();
    presented->playerMode = StubMode::create(ZelPlayerModeState::fullscreen);
    binding->bindPlayer(presented);
    EXPECT_FALSE(dismiss->isHidden());
    EXPECT_TRUE(dismiss->isUserInteractionEnabled());
    // Bound after the player, this button must take its look from the player's mode at once, as no
    // mode callback is sent.
    auto button = ZelMultistateButton::create();
    binding->bindFullscreenToggleButton(button);
    EXPECT_EQ(look(*button), "fullscreen");

    // The observers follow the player's mode, and leave it for the next player's.
    auto& first = static_cast<StubMode&>(*presented->playerMode);
    EXPECT_EQ(first.observers().size(), 1u);
    auto other = std::make_shared<StubPlayer>();
    other->playerMode = StubMode::create();
    binding->bindPlayer(other);
    // Binding another player must remove the observers from the earlier mode; otherwise two
    // players would both drive the full screen button.
    EXPECT_TRUE(first.observers().empty());
    EXPECT_EQ(other->playerMode->observers().size(), 1u);
}

TEST(ZelPlayerControlBindingTest, ColoursAndSchemeReachBoundControls) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto seekBack = ZelMultistateButton::create();
    auto seekForward = ZelMultistateButton::create();
    auto slider = ZelSlider::create({0, 0, 200, 30});
    auto label = ui::Label::create();
    auto image = ui::ImageView::create();
    auto scheme = std::make_shared<ZelPlayerControlsScheme>();
    // Set before the seek buttons are bound, because they stay hidden when there is no scheme, as
    // the end of this test shows.
    binding->setPlayerControlsScheme(scheme);
    binding->bindSeekBackButton(seekBack);
    binding->bindSeekForwardButton(seekForward);
    binding->bindProgressSlider(slider);
    binding->bindTitleLabel(label);
    binding->bindThumbNailImageView(image);
    EXPECT_FALSE(seekBack->isHidden());

    // Colours, with the flag: every bound button, slider and label takes white by default.
    EXPECT_FALSE(seekBack->hasOwnTintColor());
    binding->setColors(std::nullopt, false);
    EXPECT_FALSE(seekBack->hasOwnTintColor()) << "without the flag nothing is coloured";
    binding->setColors(std::nullopt, true);
    EXPECT_EQ(seekBack->tintColor(), ui::Color::whiteColor());
    EXPECT_EQ(label->tintColor(), ui::Color::whiteColor());
    // A slider takes the colour on its track, not as a tint of the whole view as the button and
    // the label do.
    EXPECT_TRUE(slider->minimumTrackTintColor);
    // Images are left out of the colouring, as a tint could change the picture.
    EXPECT_FALSE(image->hasOwnTintColor());

    // A new scheme: seek buttons and progress sliders follow; none hides the seek buttons.
    auto off = std::make_shared<ZelPlayerControlsScheme>();
    // Only the forward button is switched off, so the backward one must stay visible: the two
    // follow separate settings.
    off->seekForwardButtonEnabled = false;
    off->isProgressSliderEnabled = false;
    binding->setPlayerControlsScheme(off);
    EXPECT_FALSE(seekBack->isHidden());
    EXPECT_TRUE(seekForward->isHidden());
    EXPECT_TRUE(slider->isHidden());
    // Having no scheme works in opposite ways: the seek buttons disappear, while the progress
    // slider, hidden by the scheme before, comes back.
    binding->setPlayerControlsScheme(nullptr);
    EXPECT_TRUE(seekBack->isHidden());
    EXPECT_TRUE(seekForward->isHidden());
    EXPECT_FALSE(slider->isHidden());
}

TEST(ZelPlayerControlBindingTest, LoadingViewRegistersItsLayerView) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto loading = ZelLoadingViewDefault::create();
    // Set to the opposite of what binding should leave, so the check further down proves that
    // binding itself turned it on.
    loading->setHidesWhenStopped(false);
    auto target = RecordingPlaybackTarget::vod();
    // The target is already loading when the view is bound, so the view has to start animating
    // without waiting for a signal.
    target->data->setIsLoading(true);
    binding->bindControlable(target);
    binding->bindLoadingView(loading);
    ASSERT_EQ(binding->binder()->controls().size(), 1u);
    // The registered control is the layer view and not the loading object itself, so a lookup by
    // control has to use the layer view.
    EXPECT_EQ(binding->binder()->controls()[0].control, loading->layerView());
    EXPECT_TRUE(loading->hidesWhenStopped());
    EXPECT_EQ(look(*loading), "animating");
    binding->observers()->loadingDidChangeTo(false);
    EXPECT_EQ(look(*loading), "stopped");
    // A null loading view is ignored: it adds no entry and leaves the bound one in place.
    binding->bindLoadingView(nullptr);
    EXPECT_EQ(binding->binder()->controls().size(), 1u);
}

TEST(ZelPlayerControlBindingTest, ReleaseUnbindsEverythingAndTheSameViewsBindAnew) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto target = RecordingPlaybackTarget::vod();
    binding->bindControlable(target);
    binding->setColors(std::nullopt, true);
    auto play = ZelMultistateButton::create();
    auto slider = ZelSlider::create({0, 0, 200, 30});
    auto title = ui::Label::create();
    binding->bindPlayButton(play);
    binding->bindProgressSlider(slider);
    binding->bindTitleLabel(title); // no configuration: also in the cast handler
    ASSERT_EQ(binding->binder()->castHandler()->controls().size(), 1u);

    // Goes further than reset(): besides the target it drops the controls, those of the cast
    // handler, the slider's gesture recognisers and the colour flag.
    binding->release();
    EXPECT_TRUE(binding->binder()->controls().empty());
    EXPECT_TRUE(binding->binder()->castHandler()->controls().empty());
    EXPECT_TRUE(slider->gestureRecognizers().empty());
    EXPECT_FALSE(binding->controlsColorer()->colorScheme.shouldUseConfigColors);
    EXPECT_FALSE(binding->playbackControlable());
    play->sendActions(ui::touchUpInside);
    // The test still owns the target, so an empty list means that the tap no longer leads to it.
    EXPECT_TRUE(target->commands.empty());

    // The target has to be bound again too, since release() cleared it along with the controls.
    binding->bindControlable(target);
    binding->bindPlayButton(play);
    binding->bindProgressSlider(slider);
    // Two and not three, because the title label is not bound again.
    EXPECT_EQ(binding->binder()->controls().size(), 2u);
    play->sendActions(ui::touchUpInside);
    // Exactly one command: a subscription left over from the first binding would have sent "play"
    // twice.
    EXPECT_EQ(target->commands, Commands{"play"});
}

// Bind, rebind, reset and release many times over: nothing stays behind, neither a control, a
// subscription nor a recogniser, and neither the binding nor its parts.
TEST(ZelPlayerControlBindingTest, RepeatedBindingLeavesNothingAlive) {
    SimPlatform sim;
    // A weak_ptr<void> can watch objects of any type, so buttons, sliders, labels and targets
    // share one list.
    std::vector<std::weak_ptr<void>> watched;
    // The player outlives all the bindings, so observers left behind would pile up on its mode and
    // show in the last check.
    auto player = std::make_shared<StubPlayer>();
    player->playerMode = StubMode::create();
    std::weak_ptr<ZelPlayerControlBinding> lastBinding;
    std::weak_ptr<ZelPlayerControlSubscriptions> lastSubscriptions;
    std::weak_ptr<ZelPlayerControlBinder> lastBinder;
    auto binding = ZelPlayerControlBinding::create();
    for (int round = 0; round < 200; ++round) {
        auto target = RecordingPlaybackTarget::vod();
        binding->bindPlayer(player);
        binding->bindControlable(target);
        binding->bindProvider(target);
        auto play = ZelMultistateButton::create();
        auto slider = ZelSlider::create({0, 0, 200, 30});
        auto volume = ZelSlider::create({0, 0, 100, 30});
        auto title = ui::Label::create();
        auto meta = ui::View::create();
        binding->bindPlayButton(play);
        binding->bindProgressSlider(slider);
        binding->bindVolumeSlider(volume);
        binding->bindTitleLabel(title);
        binding->bindMetaDataView(meta, [](const auto&, const auto&) {});
        // Leaves a seek sequence open, so the unbinding below also has to cope with a scrub that
        // never got its touch-end.
        slider->sendActions(ui::touchDown);  // a scrub left running
        // A control that is already bound is not bound a second time; it has to be unbound first,
        // as the next two lines do.
        binding->bindProgressSlider(slider); // rebound: refused
        binding->unbind(slider);
        binding->bindProgressSlider(slider); // bound anew
        // Three ways into release() take turns: round 0 resets the binder first, round 1 the whole
        // binding, and round 2 goes straight to release().
        if (round % 3 == 0)
            binding->binder()->reset();
        else if (round % 3 == 1)
            binding->reset();
        binding->release();
        EXPECT_TRUE(slider->gestureRecognizers().empty());
        // Only weak references are stored. The strong copies in this list end with the loop and
        // the locals end with the round, so whatever survives is held by the binding.
        for (const std::shared_ptr<void>& view :
             {std::shared_ptr<void>(play), std::shared_ptr<void>(slider),
              std::shared_ptr<void>(volume), std::shared_ptr<void>(title),
              std::shared_ptr<void>(meta), std::shared_ptr<void>(target)})
            watched.push_back(view);
        // True in rounds 49, 99, 149 and 199. Each binding thus serves 50 rounds, which shows up
        // leftovers that gather in one binding, and the weak pointers end up on the one used in
        // rounds 150 to 199.
        if (round % 50 == 49) {
            lastBinding = binding;
            lastSubscriptions = binding->binder()->subscriptions();
            lastBinder = binding->binder();
            binding = ZelPlayerControlBinding::create();
        }
    }
    // This is the reset of the shared pointer, which destroys the binding, and not the binding's
    // own reset().
    binding.reset();
    // Work still queued on the loop may hold references, so it has to run before the weak pointers
    // are checked.
    sim.runUntilIdle();
    for (const auto& w : watched)
        EXPECT_TRUE(w.expired());
    EXPECT_TRUE(lastBinding.expired());
    EXPECT_TRUE(lastBinder.expired());
    EXPECT_TRUE(lastSubscriptions.expired());
    EXPECT_EQ(player->playerMode->observers().size(), 0u) << "observers leave with their binding";
}
