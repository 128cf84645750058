/*
 * Writes playback state into the bound controls. An update names the control kinds it concerns,
 * the delegate supplies the matching records, and a cast picks out the views of the expected
 * class, so a control of another class is passed over. The update and show or hide methods work on
 * all bound controls of a kind, while the setup methods and updateOutputChannelLabel take one
 * control directly. Time texts come from the value provider, and the delegate also supplies the
 * colours.
 */
#include "zel/controls/ZelPlayerControlViewModifier.hpp"

#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelLoadingView.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelMultistateLabel.hpp"
#include "zel/controls/ZelPlayerControlValueProvider.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/modes/ZelPlayerModeInline.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <algorithm>

namespace zel {

using platform::ui::Label;
using platform::ui::ProgressView;
using platform::ui::View;
using Type = ZelPlayerControlType;
using ButtonState = ZelMultistateButtonState;

std::vector<ZelPlayerControlBindingRecord>
ZelPlayerControlViewModifier::records(const std::vector<ZelPlayerControlType>& types) const {
    // The delegate is held weakly. Once it is gone the list is empty, and the updates built on it
    // do nothing.
    auto delegate = delegate_.lock();
    if (!delegate)
        return {};
    return delegate->boundControls(types);
}

void ZelPlayerControlViewModifier::updateViews(const std::vector<ZelPlayerControlType>& types,
                                               const std::function<void(View&)>& update) const {
    // The loop runs over its own list, whose records hold the controls strongly. A callback that
    // changes the bindings therefore cannot end the life of a view still to be visited.
    for (const auto& record : records(types))
        if (record.control)
            update(*record.control);
}

// Differs from updateViews in handing over the shared pointer, for callbacks that pass the view on
// to code that needs ownership.
void ZelPlayerControlViewModifier::updateViewsWithFormatter(
    const std::vector<ZelPlayerControlType>& types,
    const std::function<void(const std::shared_ptr<View>&, const ZelMetaDataFormatter&)>& update)
    const {
    for (const auto& record : records(types))
        if (record.control)
            update(record.control, record.customFormatter);
}

void ZelPlayerControlViewModifier::updateButtons(
    const std::vector<ZelPlayerControlType>& types,
    const std::function<void(ZelMultistateButton&)>& update) const {
    // The kind says what a control is for, not which class it has, so the cast decides. A plain
    // view bound as a button kind is left untouched.
    updateViews(types, [&](View& view) {
        if (auto* button = dynamic_cast<ZelMultistateButton*>(&view))
            update(*button);
    });
}

void ZelPlayerControlViewModifier::updateLabels(const std::vector<ZelPlayerControlType>& types,
                                                const std::function<void(Label&)>& update) const {
    updateViews(types, [&](View& view) {
        if (auto* label = dynamic_cast<Label*>(&view))
            update(*label);
    });
}

void ZelPlayerControlViewModifier::updateProgressSliders(
    const std::function<void(ZelSlider&)>& update) const {
    updateViews({Type::PROGRESS_SLIDER}, [&](View& view) {
        if (auto* slider = dynamic_cast<ZelSlider*>(&view))
            update(*slider);
    });
}

void ZelPlayerControlViewModifier::updateProgressViews(
    const std::function<void(ProgressView&)>& update) const {
    updateViews({Type::PROGRESS_VIEW}, [&](View& view) {
        if (auto* progress = dynamic_cast<ProgressView*>(&view))
            update(*progress);
    });
}

void ZelPlayerControlViewModifier::setupDefaults(
    const std::shared_ptr<ZelControlBindingPlayerAccess>& player) {
    const auto mode = player ? player->mode() : nullptr;
    // True for the inline mode and classes derived from it. Without a player or a mode the cast
    // gives null, and the dismiss button stays visible and usable.
    const bool isInline = dynamic_cast<ZelPlayerModeInline*>(mode.get()) != nullptr;
    updateButtons({Type::DISMISS_BUTTON}, [&](ZelMultistateButton& button) {
        button.setHidden(isInline);
        button.setUserInteractionEnabled(!isInline);
    });
}

void ZelPlayerControlViewModifier::initializeControls(const StreamData& streamData) {
    // Without stream data the controls keep the state they have.
    if (!streamData)
        return;
    updatePlayPauseButtons(streamData->isVideoPlaying());
    updateLoadingViews(streamData->isLoading());
    switch (streamData->streamType()) {
    case ZelMediaSessionStreamType::vod:
        // Time labels the scheme hid at bind time come back here: the stream type decides.
        showViews({Type::ELAPSED_TIME_LABEL, Type::REMAINING_TIME_LABEL, Type::DURATION_LABEL});
        // The two stream types undo each other's choices: what one shows the other hides. Both
        // lists must stay in step, or a change from live to on-demand leaves controls of the old
        // type on screen.
        hideViews({Type::LIVE_BUTTON, Type::LIVESTREAM_OFFSET_LABEL});
        enableProgressSliders();
        break;
    case ZelMediaSessionStreamType::livestream:
        showViews({Type::LIVE_BUTTON, Type::LIVESTREAM_OFFSET_LABEL});
        hideViews({Type::ELAPSED_TIME_LABEL, Type::REMAINING_TIME_LABEL, Type::DURATION_LABEL});
        // A live stream with a seekable range of 0 has nowhere to seek to, so its sliders are
        // disabled but stay visible.
        if (streamData->livestreamSeekableRange().duration != 0)
            enableProgressSliders();
        else
            disableProgressSliders();
        break;
    // Visibility and sliders wait until the type is known; only the play state and loading views
    // have been updated by then.
    case ZelMediaSessionStreamType::unknown:
        break;
    }
}

void ZelPlayerControlViewModifier::updatePlayPauseButtons(bool isPlaying) {
    // The three kinds get the same state, so that a tap on the toggle sends the right command.
    updateButtons({Type::PLAY_BUTTON, Type::PAUSE_BUTTON, Type::PLAY_PAUSE_TOGGLE_BUTTON},
                  [&](ZelMultistateButton& button) {
                      button.setMultiState(isPlaying ? ButtonState::playing : ButtonState::paused);
                  });
    // The single buttons are enabled in opposition: while playing, only pause can be tapped. The
    // toggle is not touched here, because it is useful in both states.
    updateButtons({Type::PLAY_BUTTON},
                  [&](ZelMultistateButton& button) { button.setEnabled(!isPlaying); });
    updateButtons({Type::PAUSE_BUTTON},
                  [&](ZelMultistateButton& button) { button.setEnabled(isPlaying); });
}

// For one button handed in directly, so no delegate is needed. Missing stream data counts as
// paused, and the enabled state is not changed.
void ZelPlayerControlViewModifier::setupPlayPauseButton(ZelMultistateButton& button,
                                                        const StreamData& streamData) const {
    const bool playing = streamData && streamData->isVideoPlaying();
    button.setMultiState(playing ? ButtonState::playing : ButtonState::paused);
}

void ZelPlayerControlViewModifier::setupProgressSlider(ZelSlider& slider,
                                                       const StreamData& streamData,
                                                       const Scheme& controlsScheme) const {
    // Missing stream data does not count as an empty live window, so a slider set up before the
    // stream is known starts enabled.
    const bool emptyLiveWindow =
        streamData && streamData->streamType() == ZelMediaSessionStreamType::livestream &&
        streamData->livestreamSeekableRange().duration == 0;
    slider.setEnabled(!emptyLiveWindow);
    // Only a scheme that switches the slider off hides it; without a scheme it is shown.
    // updateProgressSlidersForScheme follows the same rule.
    slider.setHidden(controlsScheme && !controlsScheme->isProgressSliderEnabled);
    slider.setValue(streamData ? streamData->positionPercent() : 0.0f, false);
    slider.setBufferValue(streamData ? streamData->buffer() : 0.0f);
}

// Setting a slider also triggers the value relay of a slider subscribed through
// ZelPlayerControlSubscriptions, which then refreshes the time labels. Progress views have no such
// link and are only set here.
void ZelPlayerControlViewModifier::updateProgressElements(float percent) {
    updateProgressSliders([&](ZelSlider& slider) { slider.setValue(percent, false); });
    updateProgressViews([&](ProgressView& view) { view.setProgress(percent); });
}

void ZelPlayerControlViewModifier::updateVodLabels(std::optional<float> percent) {
    const auto provider = valueProvider_;
    // Without a provider the text is cleared and an old time does not stay on the label. Without a
    // percent the provider falls back to the stream's position.
    updateLabels({Type::ELAPSED_TIME_LABEL}, [&](Label& label) {
        label.setText(provider ? std::optional(provider->elapsedTimeText(percent)) : std::nullopt);
    });
    updateLabels({Type::REMAINING_TIME_LABEL}, [&](Label& label) {
        label.setText(provider ? std::optional(provider->remainingTimeText(percent))
                               : std::nullopt);
    });
}

void ZelPlayerControlViewModifier::updateLiveLabels(std::optional<float> percent) {
    // Worked out once before the labels are visited, so they all show the same text. It stays
    // empty without a provider, which clears the labels.
    std::optional<std::string> text;
    if (const auto provider = valueProvider_) {
        if (!percent) {
            text = provider->livestreamOffsetText(std::nullopt);
        } else {
            // Stays 0 without a target or stream data, and the offset is then 0 as well.
            float duration = 0;
            if (auto target = provider->playbackControlable())
                if (auto data = target->streamData())
                    duration = data->livestreamSeekableRange().duration;
            // The slider runs from the oldest seekable point at 0 to the live edge at 1, so the
            // distance behind live is the part to its right. At 0.75 in a range of 120 seconds
            // that is 0.25 * 120 = 30.
            text = provider->livestreamOffsetText((1.0f - *percent) * duration);
        }
    }
    updateLabels({Type::LIVESTREAM_OFFSET_LABEL}, [&](Label& label) { label.setText(text); });
}

void ZelPlayerControlViewModifier::updateLiveButton(float offset) {
    std::optional<platform::ui::Color> tint;
    // Up to and including 10 the viewer counts as live and the button takes the slider colour;
    // above that it turns white. At 10.5 it is white, at 10 it is coloured. Without a delegate or
    // colours the tint is left empty.
    if (offset > 10.0f) {
        tint = platform::ui::Color::whiteColor();
    } else if (auto delegate = delegate_.lock()) {
        if (auto colors = delegate->playerColors())
            tint = colors->slider;
    }
    updateButtons({Type::LIVE_BUTTON},
                  [&](ZelMultistateButton& button) { button.setTintColor(tint); });
}

void ZelPlayerControlViewModifier::hideViews(const std::vector<ZelPlayerControlType>& types) {
    updateViews(types, [](View& view) { view.setHidden(true); });
}

void ZelPlayerControlViewModifier::showViews(const std::vector<ZelPlayerControlType>& types) {
    updateViews(types, [](View& view) { view.setHidden(false); });
}

// Here a missing scheme hides both buttons, the opposite of the progress sliders. It fits
// seekWithSeekButton, which can do nothing without a scheme.
void ZelPlayerControlViewModifier::updateSeekControls(const Scheme& scheme) {
    updateButtons({Type::SEEK_BACK_BUTTON}, [&](ZelMultistateButton& button) {
        button.setHidden(!(scheme && scheme->seekBehindButtonEnabled));
    });
    updateButtons({Type::SEEK_FORWARD_BUTTON}, [&](ZelMultistateButton& button) {
        button.setHidden(!(scheme && scheme->seekForwardButtonEnabled));
    });
}

void ZelPlayerControlViewModifier::updateProgressSlidersForScheme(const Scheme& scheme) {
    updateProgressSliders(
        [&](ZelSlider& slider) { slider.setHidden(scheme && !scheme->isProgressSliderEnabled); });
}

void ZelPlayerControlViewModifier::enableProgressSliders() {
    updateProgressSliders([](ZelSlider& slider) { slider.setEnabled(true); });
}

void ZelPlayerControlViewModifier::disableProgressSliders() {
    updateProgressSliders([](ZelSlider& slider) { slider.setEnabled(false); });
}

// Only a ZelLoadingView can animate; another view bound as a loading view is not changed.
void ZelPlayerControlViewModifier::updateLoadingViews(bool isLoading) {
    updateViews({Type::LOADING_VIEW}, [&](View& view) {
        if (auto* loading = dynamic_cast<ZelLoadingView*>(&view)) {
            if (isLoading)
                loading->startAnimating();
            else
                loading->stopAnimating();
        }
    });
}

void ZelPlayerControlViewModifier::updateVolumeControls(float volume) {
    updateButtons({Type::MUTE_BUTTON}, [&](ZelMultistateButton& button) {
        // Only a volume of exactly 0 is muted, so 0.01 already shows as unmuted. The mute button
        // reads this state at its next tap to choose between mute and unmute.
        button.setMultiState(volume == 0.0f ? ButtonState::muted : ButtonState::unmuted);
    });
    // The volume subscription listens for valueChanged events, not for the value relay, so this
    // update is kept apart from the viewer's own changes.
    updateViews({Type::VOLUME_SLIDER}, [&](View& view) {
        if (auto* slider = dynamic_cast<ZelSlider*>(&view))
            slider->setValue(volume, false);
    });
}

void ZelPlayerControlViewModifier::updateOutputChannelLabels(ZelMediaSessionOutputChannel channel) {
    // Goes through updateViews and not updateLabels, because the state can only be set on a
    // ZelMultistateLabel. A plain label bound as an output label keeps its text.
    updateViews({Type::OUTPUT_LABEL}, [&](View& view) {
        if (auto* label = dynamic_cast<ZelMultistateLabel*>(&view))
            label->setMultiState(channel);
    });
}

void ZelPlayerControlViewModifier::updateOutputChannelLabel(
    ZelMultistateLabel& label, std::optional<ZelMediaSessionOutputChannel> channel) const {
    // With no channel known, the label starts out as avPlayer.
    label.setMultiState(channel.value_or(ZelMediaSessionOutputChannel::avPlayer));
}

void ZelPlayerControlViewModifier::updateTitleLabels(const std::string& title) {
    updateLabels({Type::TITLE_LABEL}, [&](Label& label) { label.setText(title); });
}

void ZelPlayerControlViewModifier::updateSubtitleLabels(const std::string& subtitle) {
    updateLabels({Type::SUBTITLE_LABEL}, [&](Label& label) { label.setText(subtitle); });
}

void ZelPlayerControlViewModifier::updateThumbNailImageViews(const platform::Url& imageUrl) {
    // The formatter is not used. This path is taken because the loader needs the image view as a
    // shared pointer, which updateViews does not give.
    updateViewsWithFormatter({Type::THUMBNAIL_IMAGE_VIEW}, [&](const std::shared_ptr<View>& view,
                                                               const ZelMetaDataFormatter&) {
        if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(view))
            platform::ui::ImageLoader::shared()->load(image, imageUrl, {});
    });
}

void ZelPlayerControlViewModifier::updateMetaDataViews(const ZelPlayerConfigMetaData& metaData) {
    updateViewsWithFormatter({Type::METADATA_VIEW}, [&](const std::shared_ptr<View>& view,
                                                        const ZelMetaDataFormatter& formatter) {
        // A metadata view bound without a formatter is left as it is, since nothing here knows how
        // to fill it.
        if (formatter)
            formatter(view, metaData);
    });
}

// The caller chooses the one kind to change. An absent text is handed on as such and not turned
// into an empty string.
void ZelPlayerControlViewModifier::updateLabelText(const std::optional<std::string>& text,
                                                   ZelPlayerControlType type) {
    updateLabels({type}, [&](Label& label) { label.setText(text); });
}

} // namespace zel
