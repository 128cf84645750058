/*
 * Joins a set of UI controls to one player and its playback target, and owns the parts that keep
 * the two in step. Controls go through the bind methods into the binder's registry. From then on,
 * playback signals and mode events reach the observer, which calls the modifier, which asks
 * ModifierBridge for the matching records. The binder and the later updates share one colourer,
 * one value provider and one modifier, so a control is treated alike when bound and when
 * refreshed. Destruction empties the registry first and then takes the observer off the signal
 * source and the mode.
 */
#include "zel/controls/ZelPlayerControlBinding.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelLoadingView.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBindingObservers.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlValueProvider.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/controls/ZelPlayerControlsColorer.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackSignals.hpp"

#include <algorithm>

namespace zel {

// Answers the modifier's questions about bound controls and colours from the binder and the
// colourer. Both links are weak because the binder itself holds the modifier that is given this
// bridge, and strong links could close a ring that never frees.
class ZelPlayerControlBinding::ModifierBridge : public ZelPlayerControlViewModifierDelegate {
public:
    ModifierBridge(std::weak_ptr<ZelPlayerControlBinder> binder,
                   std::weak_ptr<ZelPlayerControlsColorer> colorer)
        : binder_(std::move(binder)), colorer_(std::move(colorer)) {}

    // Returns copies, so the caller can bind or unbind while walking the result. Records come in
    // binding order, whatever the order of `types`: a registry of play, title, play asked for
    // {title, play} gives play, title, play. Once the binder is gone the result is empty.
    std::vector<ZelPlayerControlBindingRecord>
    boundControls(const std::vector<ZelPlayerControlType>& types) const override {
        std::vector<ZelPlayerControlBindingRecord> found;
        if (auto binder = binder_.lock())
            std::copy_if(binder->controls().begin(), binder->controls().end(),
                         std::back_inserter(found), [&](const ZelPlayerControlBindingRecord& r) {
                             return std::find(types.begin(), types.end(), r.type) != types.end();
                         });
        return found;
    }

    // None stands for two cases, a colourer that is gone and a scheme without colours; callers
    // can't tell them apart.
    std::optional<ZelPlayerColors> playerColors() const override {
        auto colorer = colorer_.lock();
        return colorer ? colorer->colorScheme.colors : std::nullopt;
    }

private:
    std::weak_ptr<ZelPlayerControlBinder> binder_;
    std::weak_ptr<ZelPlayerControlsColorer> colorer_;
};

// Members are built in the order the class declares them, not in the order of this list, so
// binder_ and controlsColorer_ must be declared before modifierBridge_, which takes weak links to
// them.
ZelPlayerControlBinding::ZelPlayerControlBinding()
    : controlsColorer_(std::make_shared<ZelPlayerControlsColorer>()),
      valueProvider_(std::make_shared<ZelPlayerControlValueProvider>()),
      binder_(ZelPlayerControlBinder::create()),
      modifier_(std::make_shared<ZelPlayerControlViewModifier>()),
      observer_(std::make_shared<ZelPlayerControlBindingObservers>()),
      modifierBridge_(std::make_shared<ModifierBridge>(binder_, controlsColorer_)) {
    binder_->controlsColorer = controlsColorer_;
    binder_->modifier = modifier_;
    binder_->valueProvider = valueProvider_;
    modifier_->setDelegate(modifierBridge_);
    modifier_->setValueProvider(valueProvider_);
    // The observer drops every signal until it has a modifier, so this belongs in construction,
    // before any source or mode can be given the observer.
    observer_->setModifier(modifier_);
}

std::shared_ptr<ZelPlayerControlBinding> ZelPlayerControlBinding::create() {
    return std::shared_ptr<ZelPlayerControlBinding>(new ZelPlayerControlBinding());
}

ZelPlayerControlBinding::~ZelPlayerControlBinding() {
    release();
    // Another binding may have taken the source over in the meantime. Clearing the delegate
    // without this comparison would cut that binding off from its signals.
    if (auto source = playbackSignals_.lock(); source && source->delegate() == observer_)
        source->setDelegate(nullptr);
    if (auto mode = observedMode_.lock())
        mode->remove(observer_);
    ZelLogger::sharedInstance().log(ZelLogType::info, ZelOSLog::ZelPlayerBindingLog(),
                                    "Release ZelPlayerControlBinding");
}

// Moves the observer from the old player's mode to the new one's. Removing comes before adding, so
// binding the same player twice still leaves the observer registered once by this binding. A null
// player only detaches.
void ZelPlayerControlBinding::bindPlayer(
    const std::shared_ptr<ZelControlBindingPlayerAccess>& player) {
    player_ = player;
    if (auto mode = observedMode_.lock())
        mode->remove(observer_);
    // Cleared before the early return, so a null player, or one without a mode, leaves no old mode
    // for the destructor or the next call to act on.
    observedMode_.reset();
    binder_->setPlayer(player);
    binder_->subscriptions()->player = player;
    if (!player)
        return;
    if (auto mode = player->mode()) {
        mode->add(observer_);
        observedMode_ = mode;
    }
    // Runs last, when the binder and the subscriptions already point at the new player.
    modifier_->setupDefaults(player);
}

// Hands the target to each part that keeps its own link to it; clearPlaybackControlable has to
// undo the same four.
void ZelPlayerControlBinding::bindControlable(
    const std::shared_ptr<ZelMediaPlaybackControlable>& target) {
    playbackControlable_ = target;
    valueProvider_->setPlaybackControlable(target);
    binder_->setPlaybackControlable(target);
    binder_->subscriptions()->playbackControlable = target;
    if (!target)
        return;
    // A target that already has stream data fills the controls now. Otherwise they wait for the
    // source's itemInitialized signal, which makes the same initializeControls call through the
    // observer.
    if (auto data = target->streamData())
        modifier_->initializeControls(data);
}

void ZelPlayerControlBinding::bindProvider(const std::shared_ptr<ZelMediaPlaybackSignals>& source) {
    // Only a different source loses its delegate; binding the same one again just sets the
    // observer once more. A null source detaches the old one and leaves none.
    if (auto old = playbackSignals_.lock(); old && old != source)
        old->setDelegate(nullptr);
    playbackSignals_ = source;
    if (source)
        source->setDelegate(observer_);
}

void ZelPlayerControlBinding::bindConfig(const std::shared_ptr<ZelPlayerConfig>& config) {
    config_ = config;
    binder_->setConfig(config);
}

// The scheme is kept because later bind calls pass it on with the control. The two modifier calls
// are for seek controls and progress sliders that were bound before it changed.
void ZelPlayerControlBinding::setPlayerControlsScheme(
    std::shared_ptr<ZelPlayerControlsScheme> scheme) {
    playerControlsScheme_ = std::move(scheme);
    // Reads the member, since the parameter was moved from and is now empty.
    modifier_->updateSeekControls(playerControlsScheme_);
    modifier_->updateProgressSlidersForScheme(playerControlsScheme_);
}

void ZelPlayerControlBinding::setColors(std::optional<ZelPlayerColors> colors,
                                        bool shouldUseConfigColors) {
    controlsColorer_->colorScheme = {std::move(colors), shouldUseConfigColors};
    // The new colours are stored either way, and controls bound later meet them through the shared
    // colourer. Without the flag, the controls already bound aren't repainted here.
    if (!shouldUseConfigColors)
        return;
    // Recolouring is no binding: a copy, so that nothing seen here is changed under us.
    const auto records = binder_->controls();
    for (const auto& record : records)
        if (record.control)
            controlsColorer_->color(*record.control);
}

// The reference points into the colourer's current scheme, so setColors and release change what it
// shows. Copy the value to keep it.
const std::optional<ZelPlayerColors>& ZelPlayerControlBinding::colors() const {
    return controlsColorer_->colorScheme.colors;
}

// All four links go together; one left behind would let that part still reach the old target. The
// modifier isn't called here.
void ZelPlayerControlBinding::clearPlaybackControlable() {
    playbackControlable_.reset();
    valueProvider_->setPlaybackControlable(nullptr);
    binder_->setPlaybackControlable(nullptr);
    binder_->subscriptions()->playbackControlable = nullptr;
}

// Drops the target only: the registry, the colours, the player and the signal source stay, so a
// new bindControlable can carry on with the same controls. To let go of the controls as well, use
// release.
void ZelPlayerControlBinding::reset() {
    clearPlaybackControlable();
}

void ZelPlayerControlBinding::release() {
    // Goes first, so that subscriptions are disposed while the target is still set.
    binder_->reset();
    controlsColorer_->colorScheme = {};
    clearPlaybackControlable();
}

void ZelPlayerControlBinding::bindPlayButton(const Button& button) {
    binder_->bindPlayButton(button);
}
void ZelPlayerControlBinding::bindPauseButton(const Button& button) {
    binder_->bindPauseButton(button);
}
void ZelPlayerControlBinding::bindPlayPauseToggle(const Button& button) {
    binder_->bindPlayPauseToggle(button);
}
// The scheme is passed as it stands at this moment, here and in the other binds that take one.
void ZelPlayerControlBinding::bindDurationTimeLabel(const Label& label) {
    binder_->bindDurationTimeLabel(label, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindElapsedTimeLabel(const Label& label) {
    binder_->bindElapsedTimeLabel(label, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindRemainingTimeLabel(const Label& label) {
    binder_->bindRemainingTimeLabel(label, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindLivestreamOffsetLabel(const Label& label) {
    binder_->bindLivestreamOffsetLabel(label, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindFullscreenToggleButton(const Button& button) {
    binder_->bindFullscreenToggleButton(button);
}
void ZelPlayerControlBinding::bindDismissButton(const Button& button) {
    binder_->bindDismissButton(button);
}
void ZelPlayerControlBinding::bindLiveButton(const Button& button) {
    binder_->bindLiveButton(button, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindProgressSlider(const std::shared_ptr<ZelSlider>& slider) {
    binder_->bindProgressSlider(slider, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindProgressView(
    const std::shared_ptr<platform::ui::ProgressView>& progressView) {
    binder_->bindProgressView(progressView);
}
void ZelPlayerControlBinding::bindSeekBackButton(const Button& button) {
    binder_->bindSeekBackButton(button, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindSeekForwardButton(const Button& button) {
    binder_->bindSeekForwardButton(button, playerControlsScheme_);
}
void ZelPlayerControlBinding::bindLoadingView(const std::shared_ptr<ZelLoadingView>& loadingView) {
    // The registry records views: a loading view that has none cannot be bound.
    if (loadingView && loadingView->layerView())
        binder_->bindLoadingView(loadingView);
}
void ZelPlayerControlBinding::bindMuteButton(const Button& button) {
    binder_->bindMuteButton(button);
}
void ZelPlayerControlBinding::bindVolumeSlider(const std::shared_ptr<ZelSlider>& slider) {
    binder_->bindVolumeSlider(slider);
}
void ZelPlayerControlBinding::bindThumbNailImageView(
    const std::shared_ptr<platform::ui::ImageView>& imageView) {
    binder_->bindThumbNailImageView(imageView);
}
void ZelPlayerControlBinding::bindTitleLabel(const Label& label) {
    binder_->bindTitleLabel(label);
}
void ZelPlayerControlBinding::bindSubtitleLabel(const Label& label) {
    binder_->bindSubtitleLabel(label);
}
void ZelPlayerControlBinding::bindOutputChannelLabel(
    const std::shared_ptr<ZelMultistateLabel>& label) {
    binder_->bindOutputChannelLabel(label);
}
void ZelPlayerControlBinding::bindMetaDataView(const std::shared_ptr<platform::ui::View>& view,
                                               ZelMetaDataFormatter formatter) {
    binder_->bindMetaDataView(view, std::move(formatter));
}
void ZelPlayerControlBinding::bindChromeCastButton(
    const std::shared_ptr<ZelCastButton>& chromeCastButton,
    const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    binder_->bindChromeCastButton(chromeCastButton, dialog);
}

void ZelPlayerControlBinding::unbind(const std::shared_ptr<platform::ui::View>& control) {
    unbind(std::vector<std::shared_ptr<platform::ui::View>>{control});
}

void ZelPlayerControlBinding::unbind(
    const std::vector<std::shared_ptr<platform::ui::View>>& controls) {
    binder_->unbind(controls);
}

} // namespace zel
