/*
 * Translates each playback signal and mode event into one or two calls on the view modifier, which
 * finds the controls of the right kind and changes them. The modifier is the only state, and
 * nothing is remembered between signals, so each update rests on the signal's own values or on
 * what the mode or the value provider reports at that moment. Each handler checks for the main
 * loop before it looks at the modifier, so a signal from the wrong thread shows up in debug builds
 * even with no modifier set.
 */
#include "zel/controls/ZelPlayerControlBindingObservers.hpp"

#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlValueProvider.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/core/threading/MainLoopCheck.hpp"
#include "zel/modes/ZelPlayerMode.hpp"

namespace zel {

using Type = ZelPlayerControlType;
using ButtonState = ZelMultistateButtonState;

namespace {

// The lambda borrows `state` by reference, so it must not be kept beyond the updateButtons call.
void setFullscreenToggles(ZelPlayerControlViewModifier& modifier, ButtonState state) {
    modifier.updateButtons({Type::FULLSCREEN_TOGGLE_BUTTON},
                           [&](ZelMultistateButton& button) { button.setMultiState(state); });
}

} // namespace

void ZelPlayerControlBindingObservers::itemInitialized(
    const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) {
    ZEL_ASSERT_MAIN_LOOP();
    if (!modifier_)
        return;
    // The duration label is set before the general initialisation. Without a value provider it is
    // given no text at all.
    const auto& provider = modifier_->valueProvider();
    modifier_->updateLabelText(provider ? std::optional(provider->durationTimeText(std::nullopt))
                                        : std::nullopt,
                               Type::DURATION_LABEL);
    modifier_->initializeControls(streamData);
}

// Progress follows the share alone; the position in seconds is ignored.
void ZelPlayerControlBindingObservers::positionDidChangeTo(float percent, float) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updateProgressElements(percent);
}

void ZelPlayerControlBindingObservers::livestreamSeekableRangeDidChangeTo(
    const LivestreamSeekableRange& range) {
    ZEL_ASSERT_MAIN_LOOP();
    if (!modifier_)
        return;
    // Only a duration of exactly 0 disables the sliders, as there is no range to seek in: 30
    // enables them, 0 disables them.
    if (range.duration != 0)
        modifier_->enableProgressSliders();
    else
        modifier_->disableProgressSliders();
}

void ZelPlayerControlBindingObservers::bufferDidChangeTo(float buffer) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updateProgressSliders([&](ZelSlider& slider) { slider.setBufferValue(buffer); });
}

void ZelPlayerControlBindingObservers::volumeDidChangeTo(float volume) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updateVolumeControls(volume);
}

void ZelPlayerControlBindingObservers::mutedDidChangeTo(bool muted, float targetValue) {
    ZEL_ASSERT_MAIN_LOOP();
    // Muting shows as volume 0 whatever the target: with a target of 0.6, muted gives 0 and
    // unmuted gives 0.6.
    if (modifier_)
        modifier_->updateVolumeControls(muted ? 0.0f : targetValue);
}

void ZelPlayerControlBindingObservers::loadingDidChangeTo(bool isLoading) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updateLoadingViews(isLoading);
}

void ZelPlayerControlBindingObservers::didReceivePlaySignal() {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updatePlayPauseButtons(true);
}

void ZelPlayerControlBindingObservers::didReceivePauseSignal() {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updatePlayPauseButtons(false);
}

void ZelPlayerControlBindingObservers::didReceiveItemReachedEndSignal() {
    ZEL_ASSERT_MAIN_LOOP();
    // Only the combined toggle gets the ended state; separate play and pause buttons aren't
    // touched by this signal.
    if (modifier_)
        modifier_->updateButtons({Type::PLAY_PAUSE_TOGGLE_BUTTON}, [](ZelMultistateButton& button) {
            button.setMultiState(ButtonState::videoEnded);
        });
}

void ZelPlayerControlBindingObservers::outputChannelDidChangeTo(
    ZelMediaSessionOutputChannel channel) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        modifier_->updateOutputChannelLabels(channel);
}

void ZelPlayerControlBindingObservers::didFinishPresenting(ZelPlayerMode& mode) {
    ZEL_ASSERT_MAIN_LOOP();
    // Reads the state the mode really ended in, which corrects a toggle set early by a change that
    // was announced but not carried out. Any state other than fullscreen counts as inline.
    if (modifier_)
        setFullscreenToggles(*modifier_, mode.state() == ZelPlayerModeState::fullscreen
                                             ? ButtonState::fullscreen
                                             : ButtonState::inline_);
}

// Switches the toggles as the change begins, without waiting for didFinishPresenting. The mode's
// own state isn't read, because it may not have changed yet.
void ZelPlayerControlBindingObservers::willChangeToFullscreen(ZelPlayerMode&) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        setFullscreenToggles(*modifier_, ButtonState::fullscreen);
}

void ZelPlayerControlBindingObservers::willChangeToInline(ZelPlayerMode&) {
    ZEL_ASSERT_MAIN_LOOP();
    if (modifier_)
        setFullscreenToggles(*modifier_, ButtonState::inline_);
}

} // namespace zel
