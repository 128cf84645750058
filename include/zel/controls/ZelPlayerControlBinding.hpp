#pragma once

#include "zel/config/ZelPlayerColors.hpp"
#include "zel/controls/ZelMetaDataFormatter.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zel {

namespace platform::ui {
class ImageView;
class Label;
class ProgressView;
class View;
} // namespace platform::ui

class ZelCastButton;
class ZelChromeCastDialogView;
class ZelControlBindingPlayerAccess;
class ZelLoadingView;
class ZelMediaPlaybackControlable;
class ZelMediaPlaybackSignals;
class ZelMultistateButton;
class ZelMultistateLabel;
class ZelPlayerConfig;
class ZelPlayerControlBinder;
class ZelPlayerControlBindingObservers;
class ZelPlayerControlValueProvider;
class ZelPlayerControlViewModifier;
class ZelPlayerControlsColorer;
class ZelPlayerControlsScheme;
class ZelPlayerMode;
class ZelSlider;

/// Ties interface controls to the current playback. A control layer (or a host's own controls)
/// hands each control over under the kind its bind operation names; from then on the binding
/// colours it, brings it to the playback's state, turns its events into commands on the
/// playback target and keeps it up to date from the playback signals and the player's mode.
///
/// Controls may be bound before any player, configuration or target is known; they show the
/// state of no playback until a target is bound. A control is bound at most once: binding it
/// again, under any kind, changes nothing. Bound controls are held until unbound, reset or
/// released; the player, configuration, target and signal source are held weakly.
///
/// Threads: main loop only, playback signals included.
class ZelPlayerControlBinding {
public:
    using Button = std::shared_ptr<ZelMultistateButton>;
    using Label = std::shared_ptr<platform::ui::Label>;

    static std::shared_ptr<ZelPlayerControlBinding> create();
    /// Releases what it still holds (as `release()` does).
    virtual ~ZelPlayerControlBinding();
    ZelPlayerControlBinding(const ZelPlayerControlBinding&) = delete;
    ZelPlayerControlBinding& operator=(const ZelPlayerControlBinding&) = delete;

    // Wiring to the playback.
    std::shared_ptr<ZelControlBindingPlayerAccess> player() const { return player_.lock(); }
    /// Moves the mode observation to the new player's mode and shows the dismiss buttons
    /// unless that mode is the inline one.
    virtual void bindPlayer(const std::shared_ptr<ZelControlBindingPlayerAccess>& player);
    std::shared_ptr<ZelMediaPlaybackControlable> playbackControlable() const {
        return playbackControlable_.lock();
    }
    /// The commands' target; every bound control is brought to its stream data at once.
    virtual void bindControlable(const std::shared_ptr<ZelMediaPlaybackControlable>& target);
    std::shared_ptr<ZelMediaPlaybackSignals> playbackSignals() const {
        return playbackSignals_.lock();
    }
    /// The old source stops signalling the binding; the new one signals it.
    virtual void bindProvider(const std::shared_ptr<ZelMediaPlaybackSignals>& source);
    std::shared_ptr<ZelPlayerConfig> config() const { return config_.lock(); }
    /// Title, subtitle, thumbnail and metadata controls follow the configuration's metadata.
    virtual void bindConfig(const std::shared_ptr<ZelPlayerConfig>& config);

    const std::shared_ptr<ZelPlayerControlsScheme>& playerControlsScheme() const {
        return playerControlsScheme_;
    }
    /// Bound seek buttons and progress sliders follow the new scheme. Time labels and live
    /// buttons keep what they were bound with, and seek buttons their seek step.
    virtual void setPlayerControlsScheme(std::shared_ptr<ZelPlayerControlsScheme> scheme);

    /// Stores the skin; with `shouldUseConfigColors` every bound control is recoloured now
    /// and at its binding, without it no control's colours are touched.
    virtual void setColors(std::optional<ZelPlayerColors> colors, bool shouldUseConfigColors);
    const std::optional<ZelPlayerColors>& colors() const;

    /// Clears the playback target; controls, colours, player and signal source stay.
    virtual void reset();
    /// Unbinds every control, clears the colours and the playback target.
    virtual void release();

    // One bind operation per kind (`bind(playButton:)` is `bindPlayButton`, and so on).
    void bindPlayButton(const Button& playButton);
    void bindPauseButton(const Button& pauseButton);
    void bindPlayPauseToggle(const Button& playPauseToggle);
    void bindDurationTimeLabel(const Label& durationTimeLabel);
    void bindElapsedTimeLabel(const Label& elapsedTimeLabel);
    void bindRemainingTimeLabel(const Label& remainingTimeLabel);
    void bindLivestreamOffsetLabel(const Label& livestreamOffsetLabel);
    void bindFullscreenToggleButton(const Button& fullscreenToggleButton);
    void bindDismissButton(const Button& dismissButton);
    void bindLiveButton(const Button& liveButton);
    /// A tap on the slider seeks as well as a drag.
    void bindProgressSlider(const std::shared_ptr<ZelSlider>& progressSlider);
    void bindProgressView(const std::shared_ptr<platform::ui::ProgressView>& progressView);
    void bindSeekBackButton(const Button& seekBackButton);
    void bindSeekForwardButton(const Button& seekForwardButton);
    /// Records the loading view's `layerView`; a loading view without one is not bound.
    void bindLoadingView(const std::shared_ptr<ZelLoadingView>& loadingView);
    void bindMuteButton(const Button& muteButton);
    void bindVolumeSlider(const std::shared_ptr<ZelSlider>& volumeSlider);
    void bindThumbNailImageView(const std::shared_ptr<platform::ui::ImageView>& thumbNailImageView);
    void bindTitleLabel(const Label& titleLabel);
    void bindSubtitleLabel(const Label& subtitleLabel);
    void bindOutputChannelLabel(const std::shared_ptr<ZelMultistateLabel>& outputChannelLabel);
    /// `formatter` fills the view from the metadata now and at every new configuration.
    void bindMetaDataView(const std::shared_ptr<platform::ui::View>& metaDataView,
                          ZelMetaDataFormatter formatter);

    /// A tap on the cast button shows `dialog` over the picture, as the player's cast dialog
    /// layer, rather than a dialog of the button's own. At binding the dialog gets a connection
    /// and a device listener whose delegate it is; each tap arms its `dismiss`, which takes it
    /// out of the layers again. Without a player a tap only arms `dismiss`. (Casting builds
    /// this one: it is defined with the cast button.)
    void bindChromeCastButton(const std::shared_ptr<ZelCastButton>& chromeCastButton,
                              const std::shared_ptr<ZelChromeCastDialogView>& dialog);

    /// Ends the control's reactions and forgets it; it keeps its looks. Unbound views are
    /// ignored.
    void unbind(const std::shared_ptr<platform::ui::View>& control);
    void unbind(const std::vector<std::shared_ptr<platform::ui::View>>& controls);

    // The parts, for the control layers and the cast widgets built on the binding.
    const std::shared_ptr<ZelPlayerControlsColorer>& controlsColorer() const {
        return controlsColorer_;
    }
    const std::shared_ptr<ZelPlayerControlValueProvider>& valueProvider() const {
        return valueProvider_;
    }
    const std::shared_ptr<ZelPlayerControlBinder>& binder() const { return binder_; }
    const std::shared_ptr<ZelPlayerControlViewModifier>& modifier() const { return modifier_; }
    const std::shared_ptr<ZelPlayerControlBindingObservers>& observers() const { return observer_; }

protected:
    ZelPlayerControlBinding();

private:
    class ModifierBridge;
    void clearPlaybackControlable();

    const std::shared_ptr<ZelPlayerControlsColorer> controlsColorer_;
    const std::shared_ptr<ZelPlayerControlValueProvider> valueProvider_;
    const std::shared_ptr<ZelPlayerControlBinder> binder_;
    const std::shared_ptr<ZelPlayerControlViewModifier> modifier_;
    const std::shared_ptr<ZelPlayerControlBindingObservers> observer_;
    // Answers the modifier's questions from the binder and the colourer.
    std::shared_ptr<ModifierBridge> modifierBridge_;
    std::weak_ptr<ZelControlBindingPlayerAccess> player_;
    // The mode the observers were added to, so that they leave it even when the player that
    // owned it is gone.
    std::weak_ptr<ZelPlayerMode> observedMode_;
    std::weak_ptr<ZelPlayerConfig> config_;
    std::weak_ptr<ZelMediaPlaybackControlable> playbackControlable_;
    std::weak_ptr<ZelMediaPlaybackSignals> playbackSignals_;
    std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme_;
};

} // namespace zel
