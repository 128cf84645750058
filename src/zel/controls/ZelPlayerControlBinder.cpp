/*
 * Connects player controls to playback. A bind method typically sets the control's first look from
 * the stream data, config, scheme or mode and then subscribes it, all inside a callback run by
 * bindControl(), which records the control and its disposables in controls_. unbind(), reset() and
 * the destructor use those records to end the subscriptions. Title, subtitle, thumbnail and
 * metadata views are filled from the config if there is one and handed to the cast handler if not.
 * Progress sliders also get a tap recogniser that seeks, tracked separately in sliderTaps_.
 */
#include "zel/controls/ZelPlayerControlBinder.hpp"

#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelLoadingView.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelMultistateLabel.hpp"
#include "zel/controls/ZelPlayerControlBindingCastHandler.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlValueProvider.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/controls/ZelPlayerControlsColorer.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/modes/ZelPlayerModeInline.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zel {

using platform::ui::View;
using Type = ZelPlayerControlType;
using ButtonState = ZelMultistateButtonState;
using StreamType = ZelMediaSessionStreamType;

namespace {

std::optional<platform::Url> imageUrl(const std::optional<ZelPlayerConfigMetaData>& metaData) {
    return platform::Url::parse(metaData && metaData->image ? *metaData->image : std::string());
}

// One binding shared by all binders in the process, null until installed. It is atomic so that
// installing and reading it may happen on different threads.
std::atomic<ZelPlayerControlBinder::CastButtonBinding> castButtonBinding{nullptr};

} // namespace

void ZelPlayerControlBinder::installCastButtonBinding(CastButtonBinding binding) {
    castButtonBinding.store(binding);
}

void ZelPlayerControlBinder::bindChromeCastButton(
    const std::shared_ptr<ZelCastButton>& button,
    const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    if (!dialog)
        return;
    // Loaded once into a local, so the null check and the call see the same pointer even if
    // another binding is installed in between. With none installed the call does nothing.
    if (const auto binding = castButtonBinding.load())
        binding(*this, button, dialog);
}

ZelPlayerControlBinder::ZelPlayerControlBinder()
    : castHandler_(ZelPlayerControlBindingCastHandler::create()),
      subscriptions_(ZelPlayerControlSubscriptions::create()) {}

// The binder has to be owned by a shared_ptr, because addSliderTap() and sliderTapped() call
// shared_from_this().
std::shared_ptr<ZelPlayerControlBinder> ZelPlayerControlBinder::create() {
    return std::shared_ptr<ZelPlayerControlBinder>(new ZelPlayerControlBinder());
}

ZelPlayerControlBinder::~ZelPlayerControlBinder() {
    // The sliders may outlive the binder: they must not keep a tap that seeks for nobody.
    for (const auto& tap : sliderTaps_)
        if (auto slider = tap.slider.lock())
            slider->removeGestureRecognizer(tap.recognizer);
    for (const auto& disposable :
         allDisposables(controls_).value_or(std::vector<platform::rx::DisposablePtr>{}))
        disposable->dispose();
}

std::shared_ptr<ZelMediaPlaybackStreamData> ZelPlayerControlBinder::streamData() const {
    auto target = playbackControlable();
    return target ? target->streamData() : nullptr;
}

// Without a colorer the view keeps the colours it has.
void ZelPlayerControlBinder::color(View& view) const {
    if (controlsColorer)
        controlsColorer->color(view);
}

void ZelPlayerControlBinder::setConfig(std::shared_ptr<ZelPlayerConfig> config) {
    config_ = std::move(config);
    // Comes before the modifier's updates, so that cast bindings made while there was no config do
    // not compete with the values from the new one.
    castHandler_->unbindAll();
    const auto metaData = config_ ? config_->metaData() : std::nullopt;
    if (!modifier)
        return;
    // A field the metadata lacks is skipped, so controls already bound keep what they show.
    // Binding a title or subtitle label afresh, in contrast, sets an absent field as no text.
    if (auto url = imageUrl(metaData))
        modifier->updateThumbNailImageViews(*url);
    if (metaData && metaData->title)
        modifier->updateTitleLabels(*metaData->title);
    if (metaData && metaData->competition)
        modifier->updateSubtitleLabels(*metaData->competition);
    if (metaData)
        modifier->updateMetaDataViews(*metaData);
}

// Registers a control once and runs onBinding to set it up. A null or already registered control
// returns before onBinding, so the callbacks may dereference their control unchecked. The first
// binding wins: a button bound as play and then as pause stays a play button until it is unbound.
// onBinding runs before this method returns and is not kept, which is why callers can capture
// their arguments by reference.
void ZelPlayerControlBinder::bindControl(ZelPlayerControlType type,
                                         const std::shared_ptr<View>& control,
                                         ZelMetaDataFormatter customFormatter,
                                         const std::function<Disposables()>& onBinding) {
    if (!control)
        return;
    if (std::any_of(controls_.begin(), controls_.end(),
                    [&](const ZelPlayerControlBindingRecord& r) { return r.control == control; }))
        return;
    // Runs before the record is added, so setup that goes through the registry would not find this
    // control yet. An empty result means there is nothing to dispose of later.
    auto disposables = onBinding ? onBinding() : std::nullopt;
    controls_.push_back({type, control, std::move(customFormatter), std::move(disposables)});
}

void ZelPlayerControlBinder::unbind(const std::vector<std::shared_ptr<View>>& views) {
    auto listed = [&](const ZelPlayerControlBindingRecord& r) {
        return std::find(views.begin(), views.end(), r.control) != views.end();
    };
    // Copied out before the registry is trimmed, because the disposables and the controls are both
    // still needed. Views that were not registered add nothing here, though the cast handler gets
    // the full list.
    std::vector<ZelPlayerControlBindingRecord> leaving;
    std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(leaving), listed);
    for (const auto& disposable :
         allDisposables(leaving).value_or(std::vector<platform::rx::DisposablePtr>{}))
        disposable->dispose();
    castHandler_->unbind(views);
    std::erase_if(controls_, listed);
    std::vector<std::shared_ptr<View>> leavingViews;
    for (const auto& record : leaving)
        leavingViews.push_back(record.control);
    removeSliderTaps(leavingViews);
}

// Does for the whole registry what unbind() does for some views; the binder can be used again
// afterwards.
void ZelPlayerControlBinder::reset() {
    castHandler_->reset();
    for (const auto& disposable :
         allDisposables(controls_).value_or(std::vector<platform::rx::DisposablePtr>{}))
        disposable->dispose();
    // Collected before the registry is cleared. These pointers also keep the sliders alive until
    // removeSliderTaps() has locked its weak references and detached the recognisers.
    std::vector<std::shared_ptr<View>> all;
    for (const auto& record : controls_)
        all.push_back(record.control);
    controls_.clear();
    removeSliderTaps(all);
}

// Joins the disposables of the given records. No list gives no result, while an empty list, or
// records without disposables, gives an empty vector.
ZelPlayerControlBinder::Disposables ZelPlayerControlBinder::allDisposables(
    const std::optional<std::vector<ZelPlayerControlBindingRecord>>& controls) {
    if (!controls)
        return std::nullopt;
    std::vector<platform::rx::DisposablePtr> all;
    for (const auto& record : *controls)
        if (record.disposables)
            all.insert(all.end(), record.disposables->begin(), record.disposables->end());
    return all;
}

// Turns the tap's place along the slider into a share of its maximum. On a slider 200 wide with a
// maximum of 120, a tap at x = 50 gives 0.25 and so a seek to 30.
void ZelPlayerControlBinder::sliderTapped(platform::ui::GestureRecognizer& recognizer) {
    auto slider = std::dynamic_pointer_cast<platform::ui::Slider>(recognizer.view());
    if (!slider)
        return;
    const double width = slider->frame().size.width;
    // A zero width makes this infinite or NaN instead of trapping, as it is floating-point
    // division; the check below then drops it.
    const double fraction = recognizer.location(slider.get()).x / width;
    // A slider laid out with no width yet has no share to seek to.
    if (!(width > 0) || !std::isfinite(fraction))
        return;
    const float value = static_cast<float>(slider->maximumValue() * fraction);
    // The posted task may run after the binder or the slider is gone, so it holds both weakly and
    // checks them separately: with no playback target the slider still moves to the tapped value.
    // That value is worked out beforehand, from the layout the user tapped on.
    std::weak_ptr<ZelPlayerControlBinder> weakSelf = shared_from_this();
    std::weak_ptr<platform::ui::Slider> weakSlider = slider;
    platform::RunLoop::main()->post([weakSelf, weakSlider, value] {
        if (auto self = weakSelf.lock())
            if (auto target = self->playbackControlable())
                target->seek(value, nullptr, {});
        if (auto slider = weakSlider.lock())
            slider->setValue(value, false);
    });
}

void ZelPlayerControlBinder::addSliderTap(const std::shared_ptr<ZelSlider>& slider) {
    auto tap = platform::ui::TapGestureRecognizer::create();
    // A strong reference would close a cycle: the registry holds the slider, the slider its
    // recogniser, and the recogniser this callback.
    std::weak_ptr<ZelPlayerControlBinder> weakSelf = shared_from_this();
    tap->addTarget(weakSelf, [weakSelf](platform::ui::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock())
            self->sliderTapped(recognizer);
    });
    slider->addGestureRecognizer(tap);
    sliderTaps_.push_back({slider, tap});
}

// Detaches the recognisers of the listed sliders and drops their entries. Entries whose slider no
// longer exists go too, so a call also clears out stale ones.
void ZelPlayerControlBinder::removeSliderTaps(const std::vector<std::shared_ptr<View>>& views) {
    std::erase_if(sliderTaps_, [&](const SliderTap& tap) {
        auto slider = tap.slider.lock();
        // Only a living slider that is not listed keeps its entry.
        if (slider && std::find(views.begin(), views.end(), slider) == views.end())
            return false;
        if (slider)
            slider->removeGestureRecognizer(tap.recognizer);
        return true;
    });
}

// Kinds.

void ZelPlayerControlBinder::bindPlayButton(const Button& button) {
    bindControl(Type::PLAY_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        const auto data = streamData();
        if (modifier)
            modifier->setupPlayPauseButton(*button, data);
        // Play is disabled only when a video is known to be playing, so it stays enabled without
        // stream data. The pause button does the reverse and starts disabled then.
        button->setEnabled(!(data && data->isVideoPlaying()));
        return subscriptions_->subscribeToPlayButton(button);
    });
}

void ZelPlayerControlBinder::bindPauseButton(const Button& button) {
    bindControl(Type::PAUSE_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        const auto data = streamData();
        if (modifier)
            modifier->setupPlayPauseButton(*button, data);
        button->setEnabled(data && data->isVideoPlaying());
        return subscriptions_->subscribeToPauseButton(button);
    });
}

void ZelPlayerControlBinder::bindPlayPauseToggle(const Button& button) {
    bindControl(Type::PLAY_PAUSE_TOGGLE_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        // Unlike the separate play and pause buttons, the toggle's enabled state is not touched
        // here, as it serves both directions.
        if (modifier)
            modifier->setupPlayPauseButton(*button, streamData());
        return subscriptions_->subscribeToPlayPauseButton(button);
    });
}

// Shared by the four time labels; only the type and the text source differ. Without a modifier,
// colour and visibility stay as they are, but the text is still set.
void ZelPlayerControlBinder::bindTimeLabel(ZelPlayerControlType type, const Label& label,
                                           const Scheme& scheme,
                                           std::function<std::optional<std::string>()> text) {
    // The offset label belongs to livestreams, the other three to recorded streams. During a
    // livestream the duration label is therefore hidden and the offset label can show.
    const auto shownFor =
        type == Type::LIVESTREAM_OFFSET_LABEL ? StreamType::livestream : StreamType::vod;
    bindControl(type, label, {}, [&]() -> Disposables {
        if (modifier) {
            color(*label);
            const auto data = streamData();
            // No stream data hides the label. A missing scheme does not: only a scheme with time
            // labels switched off does.
            label->setHidden(!data || data->streamType() != shownFor ||
                             (scheme && !scheme->timeLabelsEnabled));
        }
        // The callers' text functions dereference valueProvider unchecked, so they may run only
        // when it is set.
        label->setText(valueProvider ? text() : std::nullopt);
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindDurationTimeLabel(const Label& label, const Scheme& scheme) {
    bindTimeLabel(Type::DURATION_LABEL, label, scheme,
                  [this] { return valueProvider->durationTimeText(std::nullopt); });
}

void ZelPlayerControlBinder::bindElapsedTimeLabel(const Label& label, const Scheme& scheme) {
    bindTimeLabel(Type::ELAPSED_TIME_LABEL, label, scheme,
                  [this] { return valueProvider->elapsedTimeText(std::nullopt); });
}

void ZelPlayerControlBinder::bindRemainingTimeLabel(const Label& label, const Scheme& scheme) {
    bindTimeLabel(Type::REMAINING_TIME_LABEL, label, scheme,
                  [this] { return valueProvider->remainingTimeText(std::nullopt); });
}

void ZelPlayerControlBinder::bindLivestreamOffsetLabel(const Label& label, const Scheme& scheme) {
    bindTimeLabel(Type::LIVESTREAM_OFFSET_LABEL, label, scheme,
                  [this] { return valueProvider->livestreamOffsetText(std::nullopt); });
}

void ZelPlayerControlBinder::bindFullscreenToggleButton(const Button& button) {
    bindControl(Type::FULLSCREEN_TOGGLE_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        const auto access = player();
        const auto mode = access ? access->mode() : nullptr;
        // With no player access or no mode, the button falls back to the inline state.
        button->setMultiState(mode && mode->state() == ZelPlayerModeState::fullscreen
                                  ? ButtonState::fullscreen
                                  : ButtonState::inline_);
        return subscriptions_->subscribeToFullscreenToggleButton(button);
    });
}

void ZelPlayerControlBinder::bindDismissButton(const Button& button) {
    bindControl(Type::DISMISS_BUTTON, button, {}, [&]() -> Disposables {
        if (modifier) {
            // The modifier's rule, for this one button: it is not in the registry yet.
            const auto access = player();
            const auto mode = access ? access->mode() : nullptr;
            // Goes by the mode's class, not by its state() as the fullscreen toggle does. No mode
            // counts as not inline, so the button is then shown and takes touches.
            const bool isInline = dynamic_cast<ZelPlayerModeInline*>(mode.get()) != nullptr;
            button->setHidden(isInline);
            button->setUserInteractionEnabled(!isInline);
        }
        color(*button);
        return subscriptions_->subscribeToDismissButton(button);
    });
}

void ZelPlayerControlBinder::bindLiveButton(const Button& button, const Scheme& scheme) {
    bindControl(Type::LIVE_BUTTON, button, {}, [&]() -> Disposables {
        if (modifier) {
            color(*button);
            const auto data = streamData();
            // Same rule as for the livestream offset label: shown only for a livestream, and not
            // when the scheme turns time labels off.
            button->setHidden(!data || data->streamType() != StreamType::livestream ||
                              (scheme && !scheme->timeLabelsEnabled));
        }
        return subscriptions_->subscribeToLiveButton(button);
    });
}

void ZelPlayerControlBinder::bindProgressSlider(const std::shared_ptr<ZelSlider>& slider,
                                                const Scheme& scheme) {
    bindControl(Type::PROGRESS_SLIDER, slider, {}, [&]() -> Disposables {
        color(*slider);
        if (modifier)
            modifier->setupProgressSlider(*slider, streamData(), scheme);
        // Added inside the callback, so binding the same slider twice does not give it a second
        // recogniser and a double seek per tap.
        addSliderTap(slider);
        return subscriptions_->subscribeToSliderEvents(slider, modifier, valueProvider);
    });
}

void ZelPlayerControlBinder::bindProgressView(
    const std::shared_ptr<platform::ui::ProgressView>& progressView) {
    bindControl(Type::PROGRESS_VIEW, progressView, {}, [&]() -> Disposables {
        color(*progressView);
        if (modifier) {
            const auto data = streamData();
            progressView->setProgress(data ? data->positionPercent() : 0.0f);
        }
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindSeekBackButton(const Button& button, const Scheme& scheme) {
    bindControl(Type::SEEK_BACK_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        // Here a missing scheme hides the button, unlike the time labels, which a missing scheme
        // leaves visible.
        button->setHidden(!(scheme && scheme->seekBehindButtonEnabled));
        return subscriptions_->subscribeToSeekBackButton(button, scheme);
    });
}

void ZelPlayerControlBinder::bindSeekForwardButton(const Button& button, const Scheme& scheme) {
    bindControl(Type::SEEK_FORWARD_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        // Hidden without a scheme, as for seeking back.
        button->setHidden(!(scheme && scheme->seekForwardButtonEnabled));
        return subscriptions_->subscribeToSeekForwardButton(button, scheme);
    });
}

// The registry records the view from layerView(), not the loading view itself, so that view is
// what must be passed to unbind(). A null loading view gives a null view, and bindControl()
// returns before the callback uses either.
void ZelPlayerControlBinder::bindLoadingView(const std::shared_ptr<ZelLoadingView>& loadingView) {
    const auto view = loadingView ? loadingView->layerView() : nullptr;
    bindControl(Type::LOADING_VIEW, view, {}, [&]() -> Disposables {
        // The cast succeeds only if the recorded view is itself a loading view, as with
        // ZelLoadingViewDefault, which returns itself. For a separate layer view this step is
        // skipped.
        if (auto recorded = std::dynamic_pointer_cast<ZelLoadingView>(view))
            recorded->setHidesWhenStopped(true);
        const auto data = streamData();
        if (data && data->isLoading())
            loadingView->startAnimating();
        else
            loadingView->stopAnimating();
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindMuteButton(const Button& button) {
    bindControl(Type::MUTE_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        const auto data = streamData();
        // Without stream data the button shows the unmuted state.
        button->setMultiState(data && data->isMuted() ? ButtonState::muted : ButtonState::unmuted);
        return subscriptions_->subscribeToMuteButton(button);
    });
}

void ZelPlayerControlBinder::bindVolumeSlider(const std::shared_ptr<ZelSlider>& slider) {
    bindControl(Type::VOLUME_SLIDER, slider, {}, [&]() -> Disposables {
        color(*slider);
        const auto data = streamData();
        // Muting wins over the volume: a muted stream at 0.7 shows 0. With no stream data the
        // slider stands at full.
        slider->setValue(!data ? 1.0f : data->isMuted() ? 0.0f : data->volume(), false);
        return subscriptions_->subscribeToVolumeSlider(slider);
    });
}

void ZelPlayerControlBinder::bindThumbNailImageView(
    const std::shared_ptr<platform::ui::ImageView>& imageView) {
    bindControl(Type::THUMBNAIL_IMAGE_VIEW, imageView, {}, [&]() -> Disposables {
        // The presence of a config decides, not that of an image: a config without one still goes
        // to the loader and not to the cast handler.
        if (config_)
            platform::ui::ImageLoader::shared()->load(imageView, imageUrl(config_->metaData()), {});
        else
            castHandler_->bindThumbNailImageView(imageView);
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindTitleLabel(const Label& label) {
    bindControl(Type::TITLE_LABEL, label, {}, [&]() -> Disposables {
        color(*label);
        // A config without a title clears the label; the cast handler supplies the text only when
        // there is no config at all.
        if (config_) {
            const auto metaData = config_->metaData();
            label->setText(metaData ? metaData->title : std::nullopt);
        } else {
            castHandler_->bindTitleLabel(label);
        }
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindSubtitleLabel(const Label& label) {
    bindControl(Type::SUBTITLE_LABEL, label, {}, [&]() -> Disposables {
        color(*label);
        if (config_) {
            const auto metaData = config_->metaData();
            // The subtitle is the metadata's competition field, the same one setConfig() passes
            // on.
            label->setText(metaData ? metaData->competition : std::nullopt);
        } else {
            castHandler_->bindSubtitleLabel(label);
        }
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindOutputChannelLabel(
    const std::shared_ptr<ZelMultistateLabel>& label) {
    bindControl(Type::OUTPUT_LABEL, label, {}, [&]() -> Disposables {
        color(*label);
        if (modifier) {
            const auto data = streamData();
            // Without stream data the modifier is still called, with no channel, so it decides
            // what the label shows then.
            modifier->updateOutputChannelLabel(*label, data ? std::optional(data->outputChannel())
                                                            : std::nullopt);
        }
        return std::nullopt;
    });
}

void ZelPlayerControlBinder::bindMetaDataView(const std::shared_ptr<View>& view,
                                              ZelMetaDataFormatter formatter) {
    // The formatter is copied into the record, not moved: the callback below still uses this
    // parameter, and a move would leave it empty.
    bindControl(Type::METADATA_VIEW, view, formatter, [&]() -> Disposables {
        const auto metaData = config_ ? config_->metaData() : std::nullopt;
        // The test is on the metadata, so a config that has none also sends the view to the cast
        // handler, unlike the title and subtitle. With metadata but no formatter the view is
        // registered and left unfilled.
        if (metaData) {
            if (formatter)
                formatter(view, *metaData);
        } else {
            castHandler_->bindMetaDataView(view, formatter);
        }
        return std::nullopt;
    });
}

} // namespace zel
