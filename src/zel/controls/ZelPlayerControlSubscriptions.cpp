/*
 * Connects control events to playback, player and label updates through weakly captured handlers.
 * The button operations share onTap, which resolves this object and the button before running the
 * action. A progress slider gets four subscriptions that work together: touch-down opens a seek
 * sequence, value changes seek within it, and touch-end closes it, while the value relay keeps the
 * time labels in step. The sequence and the last label value are kept on this object, so sliders
 * bound to the same object share them.
 */
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"

#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelSeekSequence.hpp"

namespace zel {

using platform::rx::DisposablePtr;
using platform::ui::ControlEvent;
using ButtonState = ZelMultistateButtonState;

// The action gets both objects as references, valid for the length of the call. It should use
// those and not capture the button or this object strongly, or the subscription would keep them
// alive.
ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::onTap(
    const std::shared_ptr<ZelMultistateButton>& button,
    std::function<void(ZelPlayerControlSubscriptions&, ZelMultistateButton&)> action) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    std::weak_ptr<ZelMultistateButton> weakButton = button;
    return {button->controlEvents(ControlEvent::touchUpInside)
                .subscribe([weakSelf, weakButton, action](const unsigned&) {
                    // Both locks are held until the action returns, so neither object can go away
                    // in the middle of it, even if the action drops the binding. If either is gone
                    // already, the tap does nothing.
                    auto self = weakSelf.lock();
                    auto button = weakButton.lock();
                    if (self && button)
                        action(*self, *button);
                })};
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToPlayButton(
    const std::shared_ptr<ZelMultistateButton>& button) {
    return onTap(button, [](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        if (auto target = self.playbackControlable)
            target->play();
    });
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToPauseButton(
    const std::shared_ptr<ZelMultistateButton>& button) {
    return onTap(button, [](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        if (auto target = self.playbackControlable)
            target->pause();
    });
}

ZelPlayerControlSubscriptions::Disposables
ZelPlayerControlSubscriptions::subscribeToPlayPauseButton(
    const std::shared_ptr<ZelMultistateButton>& playPauseToggle) {
    return onTap(playPauseToggle,
                 [](ZelPlayerControlSubscriptions& self, ZelMultistateButton& button) {
                     // A local copy keeps the target alive through two commands in a row, even if
                     // the field is replaced in between.
                     auto target = self.playbackControlable;
                     if (!target)
                         return;
                     // The decision rests on the state the button shows and not on a query to the
                     // target. The view modifier therefore has to keep that state current: a
                     // button still in the paused state sends play.
                     switch (button.multiState()) {
                     case ButtonState::playing:
                         target->pause();
                         break;
                     case ButtonState::paused:
                         target->play();
                         break;
                     case ButtonState::videoEnded:
                         // Back to the start before playing, so that playback does not resume at
                         // the end. The seek is a single jump and belongs to no sequence.
                         target->seek(0.0, nullptr, {});
                         target->play();
                         break;
                     // States such as muted have no meaning for this button, and a tap in them
                     // sends nothing.
                     default:
                         break;
                     }
                 });
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToSliderEvents(
    const std::shared_ptr<ZelSlider>& slider,
    const std::shared_ptr<ZelPlayerControlViewModifier>& modifier,
    const std::shared_ptr<ZelPlayerControlValueProvider>& valueProvider) {
    // The order is part of the contract in the header; a caller may pick a handle by its position.
    return {subscribeToValueControlEvent(slider),
            subscribeToValueRelay(slider, modifier, valueProvider),
            subscribeToTouchDownEvent(slider), subscribeToTouchEndEvent(slider)};
}

DisposablePtr ZelPlayerControlSubscriptions::subscribeToValueControlEvent(
    const std::shared_ptr<ZelSlider>& slider) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    std::weak_ptr<ZelSlider> weakSlider = slider;
    return slider->controlEvents(ControlEvent::valueChanged)
        .subscribe([weakSelf, weakSlider](const unsigned&) {
            auto self = weakSelf.lock();
            auto slider = weakSlider.lock();
            // Without a sequence there is no scrub in progress, so a value change outside
            // touch-down and touch-end does not seek.
            if (!self || !slider || !self->seekSequence || !self->playbackControlable)
                return;
            // The seeks of one drag carry the same sequence object, which ties them together. A
            // drag through 0.2, 0.3 and 0.4 gives three seeks with one sequence.
            self->playbackControlable->seek(static_cast<float>(slider->value()), self->seekSequence,
                                            {});
        });
}

DisposablePtr ZelPlayerControlSubscriptions::subscribeToValueRelay(
    const std::shared_ptr<ZelSlider>& slider,
    const std::shared_ptr<ZelPlayerControlViewModifier>& modifier,
    const std::shared_ptr<ZelPlayerControlValueProvider>&) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    std::weak_ptr<ZelPlayerControlViewModifier> weakModifier = modifier;
    // This listens to the value itself and not to valueChanged, so the labels follow both a drag
    // and the positions that updateProgressElements writes to the slider during playback.
    return slider->valueObservable().subscribe([weakSelf, weakModifier](const float& value) {
        auto self = weakSelf.lock();
        // Repeated values are skipped to spare the labels needless work. After 0.5 a second 0.5
        // stops here, and 0.51 goes on.
        if (!self || value == self->lastSeekValue)
            return;
        self->lastSeekValue = value;
        auto modifier = weakModifier.lock();
        auto target = self->playbackControlable;
        auto data = target ? target->streamData() : nullptr;
        if (!modifier || !data)
            return;
        switch (data->streamType()) {
        case ZelMediaSessionStreamType::vod:
            modifier->updateVodLabels(value);
            break;
        case ZelMediaSessionStreamType::livestream:
            modifier->updateLiveLabels(value);
            // The offset label follows the slider value, but the button's tint follows the offset
            // the stream reports. During a drag the two can differ until the seek takes effect.
            modifier->updateLiveButton(data->livestreamOffset());
            break;
        // Neither set of labels fits a stream whose type is not known yet.
        case ZelMediaSessionStreamType::unknown:
            break;
        }
    });
}

DisposablePtr
ZelPlayerControlSubscriptions::subscribeToTouchDownEvent(const std::shared_ptr<ZelSlider>& slider) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    return slider->controlEvents(ControlEvent::touchDown).subscribe([weakSelf](const unsigned&) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // A touch-down without its touch-end (a second finger, a lost end event) must not
        // leave the channel paused in a scrub nobody ends.
        if (auto running = std::move(self->seekSequence);
            running && running->state() != ZelSeekSequenceState::ended)
            running->endSequence();
        // A fresh sequence for each touch-down. An ended one is not used again, so seeks of two
        // drags are never mixed.
        self->seekSequence = ZelSeekSequence::create();
    });
}

DisposablePtr
ZelPlayerControlSubscriptions::subscribeToTouchEndEvent(const std::shared_ptr<ZelSlider>& slider) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    // A finger can leave the slider in three ways: lifted inside, lifted outside or cancelled by
    // the system. Missing one of them would leave the scrub open.
    const unsigned events =
        ControlEvent::touchUpInside | ControlEvent::touchUpOutside | ControlEvent::touchCancel;
    return slider->controlEvents(events).subscribe([weakSelf](const unsigned&) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The move empties the field before endSequence runs, so code called from there already
        // sees no scrub in progress. A touch-end without a scrub finds null and skips the call.
        if (auto sequence = std::move(self->seekSequence))
            sequence->endSequence();
        self->seekSequence = nullptr;
    });
}

ZelPlayerControlSubscriptions::Disposables
ZelPlayerControlSubscriptions::subscribeToFullscreenToggleButton(
    const std::shared_ptr<ZelMultistateButton>& button) {
    // The request names no wanted state. A player without a mode ignores the tap.
    return onTap(button, [](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        if (auto player = self.player)
            if (auto mode = player->mode())
                mode->receivedFullscreenChangeRequest(std::nullopt);
    });
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToDismissButton(
    const std::shared_ptr<ZelMultistateButton>& button) {
    return onTap(button, [](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        if (auto player = self.player)
            player->release();
    });
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToLiveButton(
    const std::shared_ptr<ZelMultistateButton>& button) {
    // 1.0 is the live edge, the right end of the seekable range: updateLiveLabels computes the
    // offset as (1 - percent) * duration, which is 0 there.
    return onTap(button, [](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        if (auto target = self.playbackControlable)
            target->seek(1.0, nullptr, {});
    });
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToSeekBackButton(
    const std::shared_ptr<ZelMultistateButton>& button, const Scheme& scheme) {
    // The lambda shares ownership of the scheme and reads seekButtonSeconds at each tap. A changed
    // number in the same scheme object takes effect at once; a different scheme object needs a new
    // subscription.
    return onTap(button, [scheme](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        self.seekWithSeekButton(scheme, -1);
    });
}

ZelPlayerControlSubscriptions::Disposables
ZelPlayerControlSubscriptions::subscribeToSeekForwardButton(
    const std::shared_ptr<ZelMultistateButton>& button, const Scheme& scheme) {
    return onTap(button, [scheme](ZelPlayerControlSubscriptions& self, ZelMultistateButton&) {
        self.seekWithSeekButton(scheme, +1);
    });
}

// The direction is only a sign on the configured step: with seekButtonSeconds of 10, -1 seeks by
// -10 and +1 by 10. Without a scheme there is no step, so nothing is sent.
void ZelPlayerControlSubscriptions::seekWithSeekButton(const Scheme& scheme, int direction) {
    auto target = playbackControlable;
    if (!scheme || !target)
        return;
    auto data = target->streamData();
    // Read before the seek, because the seek can move the position away from the end.
    const bool wasAtEnd = data && data->isVideoAtEnd();
    target->seekBy(static_cast<double>(direction) * static_cast<double>(scheme->seekButtonSeconds),
                   {});
    // A video that had ended starts playing again after the jump; otherwise the play or pause
    // state is left alone.
    if (wasAtEnd)
        target->play();
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToMuteButton(
    const std::shared_ptr<ZelMultistateButton>& button) {
    return onTap(button, [](ZelPlayerControlSubscriptions& self, ZelMultistateButton& button) {
        auto target = self.playbackControlable;
        if (!target)
            return;
        // Any state other than muted counts as audible, so a button whose state was never set
        // mutes at the first tap.
        if (button.multiState() == ButtonState::muted)
            target->unmute();
        else
            target->mute();
    });
}

ZelPlayerControlSubscriptions::Disposables ZelPlayerControlSubscriptions::subscribeToVolumeSlider(
    const std::shared_ptr<ZelSlider>& volumeSlider) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    std::weak_ptr<ZelSlider> weakSlider = volumeSlider;
    // The handler reads the slider when the event arrives, so the command carries the current
    // value.
    return {volumeSlider->controlEvents(ControlEvent::valueChanged)
                .subscribe([weakSelf, weakSlider](const unsigned&) {
                    auto self = weakSelf.lock();
                    auto slider = weakSlider.lock();
                    if (self && slider && self->playbackControlable)
                        self->playbackControlable->changeVolume(
                            static_cast<float>(slider->value()));
                })};
}

} // namespace zel
