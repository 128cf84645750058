#pragma once

#include "zel/controls/ZelPlayerControlBindingRecord.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel::platform::ui {
class GestureRecognizer;
class ImageView;
class Label;
class ProgressView;
class TapGestureRecognizer;
} // namespace zel::platform::ui

namespace zel {

class ZelCastButton;
class ZelChromeCastDialogView;
class ZelControlBindingPlayerAccess;
class ZelLoadingView;
class ZelMediaPlaybackControlable;
class ZelMediaPlaybackStreamData;
class ZelMultistateButton;
class ZelMultistateLabel;
class ZelPlayerConfig;
class ZelPlayerControlBindingCastHandler;
class ZelPlayerControlSubscriptions;
class ZelPlayerControlValueProvider;
class ZelPlayerControlViewModifier;
class ZelPlayerControlsColorer;
class ZelPlayerControlsScheme;
class ZelSlider;

/// The registry of the controls bound to one control binding, and the binding of each kind:
/// a control is coloured, brought to the current playback at once, subscribed to its commands
/// and recorded. Later updates are the view modifier's, which finds the controls here.
///
/// A control is recorded at most once, whatever its kind; binding it again changes nothing.
/// Controls, their subscriptions and the collaborators are held strongly, the player and the
/// playback target weakly. Missing collaborators make a binding skip the steps that need them.
class ZelPlayerControlBinder : public std::enable_shared_from_this<ZelPlayerControlBinder> {
public:
    using Scheme = std::shared_ptr<ZelPlayerControlsScheme>;
    using Button = std::shared_ptr<ZelMultistateButton>;
    using Label = std::shared_ptr<platform::ui::Label>;
    using Disposables = std::optional<std::vector<platform::rx::DisposablePtr>>;

    static std::shared_ptr<ZelPlayerControlBinder> create();
    virtual ~ZelPlayerControlBinder();

    std::shared_ptr<ZelControlBindingPlayerAccess> player() const { return player_.lock(); }
    void setPlayer(const std::shared_ptr<ZelControlBindingPlayerAccess>& player) {
        player_ = player;
    }
    std::shared_ptr<ZelMediaPlaybackControlable> playbackControlable() const {
        return playbackControlable_.lock();
    }
    void setPlaybackControlable(const std::shared_ptr<ZelMediaPlaybackControlable>& target) {
        playbackControlable_ = target;
    }
    const std::shared_ptr<ZelPlayerConfig>& config() const { return config_; }
    /// Refreshes the metadata controls from the new configuration.
    virtual void setConfig(std::shared_ptr<ZelPlayerConfig> config);

    std::shared_ptr<ZelPlayerControlsColorer> controlsColorer;
    std::shared_ptr<ZelPlayerControlViewModifier> modifier;
    std::shared_ptr<ZelPlayerControlValueProvider> valueProvider;
    const std::shared_ptr<ZelPlayerControlBindingCastHandler>& castHandler() const {
        return castHandler_;
    }
    const std::shared_ptr<ZelPlayerControlSubscriptions>& subscriptions() const {
        return subscriptions_;
    }
    /// The registry, in binding order.
    const std::vector<ZelPlayerControlBindingRecord>& controls() const { return controls_; }

    /// Runs `onBinding` and records the control, unless the control is recorded already.
    virtual void bindControl(ZelPlayerControlType type,
                             const std::shared_ptr<platform::ui::View>& control,
                             ZelMetaDataFormatter customFormatter,
                             const std::function<Disposables()>& onBinding);
    /// Disposes the subscriptions of the listed controls that are recorded and forgets them;
    /// the cast handler gets the whole list. Unbound controls keep their looks.
    virtual void unbind(const std::vector<std::shared_ptr<platform::ui::View>>& controls);
    /// The tap on a progress slider: seeks to the tapped share of the slider, in a later pass.
    virtual void sliderTapped(platform::ui::GestureRecognizer& recognizer);
    /// Empties the registry and the cast handler, disposing every subscription.
    virtual void reset();

    void bindPlayButton(const Button& playButton);
    void bindPauseButton(const Button& pauseButton);
    void bindPlayPauseToggle(const Button& playPauseToggle);
    void bindDurationTimeLabel(const Label& label, const Scheme& playerControlsScheme);
    void bindElapsedTimeLabel(const Label& label, const Scheme& playerControlsScheme);
    void bindRemainingTimeLabel(const Label& label, const Scheme& playerControlsScheme);
    void bindLivestreamOffsetLabel(const Label& label, const Scheme& playerControlsScheme);
    void bindFullscreenToggleButton(const Button& button);
    void bindDismissButton(const Button& button);
    void bindLiveButton(const Button& button, const Scheme& playerControlsScheme);
    void bindProgressSlider(const std::shared_ptr<ZelSlider>& slider,
                            const Scheme& playerControlsScheme);
    void bindProgressView(const std::shared_ptr<platform::ui::ProgressView>& progressView);
    void bindSeekBackButton(const Button& button, const Scheme& playerControlsScheme);
    void bindSeekForwardButton(const Button& button, const Scheme& playerControlsScheme);
    /// Records the loading view's `layerView`, which the caller has checked exists.
    void bindLoadingView(const std::shared_ptr<ZelLoadingView>& loadingView);
    void bindMuteButton(const Button& button);
    void bindVolumeSlider(const std::shared_ptr<ZelSlider>& slider);
    void bindThumbNailImageView(const std::shared_ptr<platform::ui::ImageView>& imageView);
    void bindTitleLabel(const Label& label);
    void bindSubtitleLabel(const Label& label);
    void bindOutputChannelLabel(const std::shared_ptr<ZelMultistateLabel>& label);
    void bindMetaDataView(const std::shared_ptr<platform::ui::View>& view,
                          ZelMetaDataFormatter formatter);
    /// Binds through the cast button binding that casting installed; nothing without a dialog.
    void bindChromeCastButton(const std::shared_ptr<ZelCastButton>& button,
                              const std::shared_ptr<ZelChromeCastDialogView>& dialog);

    /// Casting sits above the controls, so the controls cannot call into it: casting installs
    /// how its button binds when it makes its first button, and a cast button cannot exist
    /// before that.
    using CastButtonBinding = void (*)(ZelPlayerControlBinder& binder,
                                       const std::shared_ptr<ZelCastButton>& button,
                                       const std::shared_ptr<ZelChromeCastDialogView>& dialog);
    static void installCastButtonBinding(CastButtonBinding binding);

    /// Every subscription of `controls`, record by record; none for none.
    static Disposables
    allDisposables(const std::optional<std::vector<ZelPlayerControlBindingRecord>>& controls);

protected:
    ZelPlayerControlBinder();

private:
    struct SliderTap {
        std::weak_ptr<ZelSlider> slider;
        std::shared_ptr<platform::ui::TapGestureRecognizer> recognizer;
    };

    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const;
    void color(platform::ui::View& view) const;
    void bindTimeLabel(ZelPlayerControlType type, const Label& label, const Scheme& scheme,
                       std::function<std::optional<std::string>()> text);
    void addSliderTap(const std::shared_ptr<ZelSlider>& slider);
    void removeSliderTaps(const std::vector<std::shared_ptr<platform::ui::View>>& sliders);

    std::weak_ptr<ZelControlBindingPlayerAccess> player_;
    std::weak_ptr<ZelMediaPlaybackControlable> playbackControlable_;
    std::shared_ptr<ZelPlayerConfig> config_;
    const std::shared_ptr<ZelPlayerControlBindingCastHandler> castHandler_;
    const std::shared_ptr<ZelPlayerControlSubscriptions> subscriptions_;
    std::vector<ZelPlayerControlBindingRecord> controls_;
    // The tap recognisers put on bound progress sliders, taken off again when the slider
    // leaves the registry.
    std::vector<SliderTap> sliderTaps_;
};

} // namespace zel
