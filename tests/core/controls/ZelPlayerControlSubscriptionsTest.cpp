/*
 * Plays the viewer's part: controls send their touch events, and the commands recorded by the
 * target show what the subscriptions made of them. Button taps map to commands by the state of the
 * button, while a progress slider opens a seek sequence at touch-down that pauses, seeks and
 * resumes under one number. The tests also follow the opposite direction, where the binding moves
 * a slider itself and this must not come back as a command. A fixture supplies the target, player
 * and mode that are already bound.
 */
#include "ControlBindingTestSupport.hpp"

#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlBindingObservers.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform;
using namespace zel::test;
using State = ZelMultistateButtonState;
using Commands = std::vector<std::string>;

namespace {

class SubscriptionsTest : public ::testing::Test {
protected:
    // Runs after the members below are initialised, so target, mode and binding exist. The mode
    // has to be in the player before bindPlayer, which attaches the observers to it.
    SubscriptionsTest() {
        binding->bindControlable(target);
        player->playerMode = mode;
        binding->bindPlayer(player);
    }

    // Sends both events in one go, as a real tap may. The expected lists hold each command once,
    // so a control must not react to both.
    void tap(const std::shared_ptr<ZelMultistateButton>& button) {
        button->sendActions(ui::touchUpInside | ui::primaryActionTriggered);
    }
    /// The viewer moves the thumb to `value`.
    void drag(const std::shared_ptr<ZelSlider>& slider, double value) {
        // The value has to be in place before the event goes out, because the handler of
        // valueChanged reads it from the slider.
        slider->setValue(value);
        slider->sendActions(ui::valueChanged);
    }

    // Members are built in this order and destroyed in reverse, so the platform is there before
    // any control or binding and goes last.
    SimPlatform sim;
    std::shared_ptr<RecordingPlaybackTarget> target = RecordingPlaybackTarget::vod(100.0f);
    std::shared_ptr<StubMode> mode = StubMode::create();
    std::shared_ptr<StubPlayer> player = std::make_shared<StubPlayer>();
    std::shared_ptr<ZelPlayerControlBinding> binding = ZelPlayerControlBinding::create();
};

} // namespace

TEST_F(SubscriptionsTest, ButtonTapsBecomeCommands) {
    // Comes before the loop because a seek button keeps the scheme it was bound with.
    binding->setPlayerControlsScheme(std::make_shared<ZelPlayerControlsScheme>());
    struct Row {
        const char* name;
        // The bind methods share one signature, so a row can name its method by pointer.
        void (ZelPlayerControlBinding::*bind)(const ZelPlayerControlBinding::Button&);
        State state;     // the button's state at the tap
        bool videoAtEnd; // the stream data's
        Commands expected;
    };
    using B = ZelPlayerControlBinding;
    // The toggle acts in three states only. After the end it seeks to 0 before playing, since the
    // order matters for a restart; the other states send nothing. The live button seeks to 1.00,
    // the end of the window. A forward seek at the end of the video also sends "play", after the
    // seek.
    const std::vector<Row> rows = {
        {"play", &B::bindPlayButton, State::paused, false, {"play"}},
        {"pause", &B::bindPauseButton, State::playing, false, {"pause"}},
        {"toggle playing", &B::bindPlayPauseToggle, State::playing, false, {"pause"}},
        {"toggle paused", &B::bindPlayPauseToggle, State::paused, false, {"play"}},
        {"toggle ended", &B::bindPlayPauseToggle, State::videoEnded, false, {"seek 0.00", "play"}},
        {"toggle default", &B::bindPlayPauseToggle, State::default_, false, {}},
        {"toggle fullscreen", &B::bindPlayPauseToggle, State::fullscreen, false, {}},
        {"toggle inline", &B::bindPlayPauseToggle, State::inline_, false, {}},
        {"toggle muted", &B::bindPlayPauseToggle, State::muted, false, {}},
        {"toggle unmuted", &B::bindPlayPauseToggle, State::unmuted, false, {}},
        {"live", &B::bindLiveButton, State::default_, false, {"seek 1.00"}},
        {"seek back", &B::bindSeekBackButton, State::default_, false, {"seekBy -20.00"}},
        {"seek forward", &B::bindSeekForwardButton, State::default_, false, {"seekBy 20.00"}},
        {"seek forward at the end",
         &B::bindSeekForwardButton,
         State::default_,
         true,
         {"seekBy 20.00", "play"}},
        {"mute unmuted", &B::bindMuteButton, State::unmuted, false, {"mute"}},
        {"mute muted", &B::bindMuteButton, State::muted, false, {"unmute"}},
        {"fullscreen", &B::bindFullscreenToggleButton, State::inline_, false, {}},
        {"dismiss", &B::bindDismissButton, State::default_, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        target->commands.clear();
        target->data->setIsVideoAtEnd(row.videoAtEnd);
        auto button = ZelMultistateButton::create();
        (binding.get()->*row.bind)(button);
        // Set after binding, because binding gives the button a look of its own from the target's
        // data and would overwrite the row's state.
        button->setMultiState(row.state);
        tap(button);
        EXPECT_EQ(target->commands, row.expected);
        binding->unbind(button);
    }
    // The last two rows expect no commands because they go to the mode and the player. The counts
    // show that each was reached once, and that no other row touched them.
    EXPECT_EQ(mode->fullscreenRequests, 1);
    EXPECT_EQ(player->releases, 1);
}

TEST_F(SubscriptionsTest, WithoutSchemeTargetOrPlayerTapsDoNothing) {
    auto seek = ZelMultistateButton::create();
    binding->bindSeekForwardButton(seek); // bound with no scheme
    binding->setPlayerControlsScheme(std::make_shared<ZelPlayerControlsScheme>());
    tap(seek);
    EXPECT_TRUE(target->commands.empty()) << "keeps the scheme it was bound with";

    auto play = ZelMultistateButton::create();
    auto fullscreen = ZelMultistateButton::create();
    binding->bindPlayButton(play);
    binding->bindFullscreenToggleButton(fullscreen);
    // Clears the target but not the player, so the two buttons now behave differently.
    binding->reset();
    tap(play);
    EXPECT_TRUE(target->commands.empty());
    tap(fullscreen);
    EXPECT_EQ(mode->fullscreenRequests, 1) << "the player's actions outlive the target";

    // A new target takes the same button's taps without binding again.
    auto next = RecordingPlaybackTarget::vod();
    binding->bindControlable(next);
    tap(play);
    EXPECT_EQ(next->commands, Commands{"play"});

    // Taking the player away stops the full screen button as well; the count stays at 1 from the
    // earlier tap.
    binding->bindPlayer(nullptr);
    tap(fullscreen);
    EXPECT_EQ(mode->fullscreenRequests, 1);
}

TEST_F(SubscriptionsTest, VolumeSliderSendsTheViewersChangesOnly) {
    auto volume = ZelSlider::create({0, 0, 100, 30});
    // Differs from the slider's initial value and is set before binding, so a subscription that
    // reported the current value at once would show up as a command.
    volume->setValue(0.3);
    binding->bindVolumeSlider(volume);
    EXPECT_TRUE(target->commands.empty()) << "the value at binding is no change";
    drag(volume, 0.6);
    EXPECT_EQ(target->commands, Commands{"volume 0.60"});
    // The binding's own updates from the volume signals do not come back as commands.
    binding->observers()->volumeDidChangeTo(0.9f);
    binding->observers()->mutedDidChangeTo(true, 0.9f);
    // Muting draws the slider at 0 although the signal carries 0.9, and this jump must not be sent
    // to the player as a new volume.
    EXPECT_DOUBLE_EQ(volume->value(), 0.0);
    EXPECT_EQ(target->commands, Commands{"volume 0.60"});
}

TEST_F(SubscriptionsTest, ScrubPausesOnceSeeksAndResumesOnce) {
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindProgressSlider(slider);
    auto& subscriptions = *binding->binder()->subscriptions();

    drag(slider, 0.1);
    EXPECT_TRUE(target->commands.empty()) << "no touch-down, no sequence, no seek";

    slider->sendActions(ui::touchDown);
    // A copy of the shared pointer, because the subscriptions let go of the sequence at the end
    // and its final state is still checked then.
    auto sequence = subscriptions.seekSequence;
    ASSERT_TRUE(sequence);
    // Touch-down alone sends nothing. The pause waits for the first value, which is why a touch
    // without movement leaves the playback alone.
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::initialized);
    drag(slider, 0.2);
    drag(slider, 0.3);
    slider->sendActions(ui::touchUpInside);
    // Two moves give two seeks but only one pause in front and one resume behind. The number after
    // # is the same in all four, which ties them to one sequence.
    EXPECT_EQ(target->commands,
              (Commands{"pause #1", "seek 0.20 #1", "seek 0.30 #1", "resume #1"}));
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::ended);
    EXPECT_FALSE(subscriptions.seekSequence);

    // A touch that ends without moving only marks its sequence ended.
    target->commands.clear();
    slider->sendActions(ui::touchDown);
    sequence = subscriptions.seekSequence;
    // A cancelled touch closes the sequence just as a lifted finger does. No resume is sent, since
    // nothing was paused.
    slider->sendActions(ui::touchCancel);
    EXPECT_TRUE(target->commands.empty());
    EXPECT_EQ(sequence->state(), ZelSeekSequenceState::ended);
}

TEST_F(SubscriptionsTest, SecondTouchDownEndsTheRunningScrubFirst) {
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindProgressSlider(slider);
    auto& subscriptions = *binding->binder()->subscriptions();
    slider->sendActions(ui::touchDown);
    auto first = subscriptions.seekSequence;
    drag(slider, 0.4);
    // Starting over has to close the open sequence first, so "resume #1" goes out here, before
    // anything of the second scrub.
    slider->sendActions(ui::touchDown); // its touch-end never came
    auto second = subscriptions.seekSequence;
    ASSERT_NE(first, second);
    EXPECT_EQ(first->state(), ZelSeekSequenceState::ended);
    EXPECT_EQ(second->state(), ZelSeekSequenceState::initialized);
    drag(slider, 0.6);
    // Lifting the finger outside the slider ends the scrub too, which gives "resume #2".
    slider->sendActions(ui::touchUpOutside);
    EXPECT_EQ(target->commands, (Commands{"pause #1", "seek 0.40 #1", "resume #1", "pause #2",
                                          "seek 0.60 #2", "resume #2"}))
        << "the playback is never left paused in a scrub nobody ends";
}

TEST_F(SubscriptionsTest, EverySliderValueMovesTheTimeLabelsOnce) {
    auto elapsed = ui::Label::create();
    auto remaining = ui::Label::create();
    auto offset = ui::Label::create();
    auto live = ZelMultistateButton::create();
    binding->bindElapsedTimeLabel(elapsed);
    binding->bindRemainingTimeLabel(remaining);
    binding->bindLivestreamOffsetLabel(offset);
    binding->bindLiveButton(live);
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindProgressSlider(slider);

    // Position updates move the slider by code: labels follow, no seek goes out.
    binding->observers()->positionDidChangeTo(0.5f, 50.0f);
    EXPECT_EQ(elapsed->text(), "00:50");
    EXPECT_EQ(remaining->text(), "00:50");
    // A text the binding would not write itself. If the repeated position were processed again, it
    // would be overwritten.
    elapsed->setText("touched");
    binding->observers()->positionDidChangeTo(0.5f, 50.0f);
    EXPECT_EQ(elapsed->text(), "touched") << "the same value passes once";
    EXPECT_TRUE(target->commands.empty());

    // A live target: the offset label and the live button instead.
    auto liveTarget = RecordingPlaybackTarget::live(600.0f);
    // The offset in the data and the slider position are kept different so that their effects can
    // be told apart: this one colours the live button.
    liveTarget->data->setLivestreamOffset(30.0f);
    binding->bindControlable(liveTarget);
    // The label follows the slider: at 0.9 of a 600 s window the viewer is 60 s behind the end,
    // hence -01:00 and not the 30 s from the data.
    binding->observers()->positionDidChangeTo(0.9f, 0.0f);
    EXPECT_EQ(offset->text(), "-01:00");
    EXPECT_EQ(live->tintColor(), ui::Color::whiteColor()) << "30 s behind the edge";
    // The elapsed label is still bound but must not be written for a live target.
    EXPECT_EQ(elapsed->text(), "touched");
}
