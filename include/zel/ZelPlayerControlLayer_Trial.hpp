#pragma once

#include "zel/config/MetaData.hpp"
#include "zel/controls/ZelMultistateLabel.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/platform/ui/SystemVolumeView.hpp"
#include "zel/platform/ui/View.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zel {

class ZelCastButton;
class ZelLoadingViewDefault;
class ZelMultistateButton;
class PlayerFadingHandler;
class ZelPlayerControlBinding;
class ZelPlayerControlsScheme;
class ZelSlider;

/// An alternative control layer a host may register for a theme number
/// (`ZelPlayerBuilder::addControlOverlay<ZelPlayerControlLayer_Trial>(theme)`): a flat dark
/// backdrop, a large centre play/pause button sized by the screen's size classes with the seek
/// buttons at a quarter and three quarters of the width, a top row with mute, volume and the
/// output label, a right-hand column with the cast and route buttons, and a bottom row with
/// the progress slider, times, live and full-screen buttons.
///
/// Its controls hide five seconds after it was made or last used, whether playback runs or
/// not, come back on a tap, and stay while the picture plays on another device. Every control
/// is bound to the player's binding; `reset()`, and taking the layer out of its superview, end
/// the layer's own reactions and unbind its controls. Main loop only.
class ZelPlayerControlLayer_Trial : public platform::ui::View,
                                    public ZelPlayerControlLayer,
                                    public ZelMultistateLabelDelegate {
public:
    /// The main screen's size classes, as far as the layer cares.
    enum class DeviceTraitStatus {
        regularWidthRegularHeight,
        compactWidthRegularHeight,
        regularWidthCompactHeight,
        compactWidthCompactHeight
    };
    /// Read from the main screen at each call.
    static DeviceTraitStatus currentDeviceTraitStatus();
    /// The centre button's side in points: 150, 65, or 155 with a compact height.
    static double centerButtonSize(DeviceTraitStatus status);

    static constexpr double fadeDuration = 0.33;
    static constexpr double fadeDelay = 5.0;
    static constexpr double deviceBackgroundAlpha = 0.3;
    static constexpr double externalBackgroundAlpha = 0.75;

    static std::shared_ptr<ZelPlayerControlLayer_Trial>
    create(std::shared_ptr<ZelPlayerControlBinding> binding);
    ~ZelPlayerControlLayer_Trial() override;

    // The control-layer contract; player, configuration and size class are only stored.
    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const override {
        return relatedPlayer_;
    }
    void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess> player) override {
        relatedPlayer_ = std::move(player);
    }
    std::shared_ptr<ZelPlayerConfig> playerConfig() const override { return playerConfig_; }
    void setPlayerConfig(std::shared_ptr<ZelPlayerConfig> config) override {
        playerConfig_ = std::move(config);
    }
    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        sizeClass_ = std::move(sizeClass);
    }
    /// Ends the layer's own subscriptions and countdown, unbinds every control it bound and
    /// lets go of its binding and player.
    void reset() override;

    const std::optional<ZelPlayerConfigMetaData>& metaData() const { return metaData_; }
    /// The title goes to the (unplaced) title label.
    void setMetaData(std::optional<ZelPlayerConfigMetaData> metaData);
    const std::shared_ptr<ZelPlayerControlsScheme>& playerControlsScheme() const {
        return playerControlsScheme_;
    }
    /// Writes the scheme's seek step (0 without a scheme) on both seek buttons.
    void setPlayerControlsScheme(std::shared_ptr<ZelPlayerControlsScheme> scheme);

    /// Where the picture plays: the backdrop, the controls and the countdown follow.
    void multiStateDidChangeTo(ZelMediaSessionOutputChannel state) override;

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    std::string typeName() const override { return "ZelPlayerControlLayer_Trial"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerControlLayer_Trial(std::shared_ptr<ZelPlayerControlBinding> binding);

private:
    class FadingGate;

    void build();
    void setupButton(const std::shared_ptr<ZelMultistateButton>& button, bool fades);
    void setupTimeLabel(const std::shared_ptr<platform::ui::Label>& label);
    void setupSlider(const std::shared_ptr<ZelSlider>& slider);
    void setupChromeCastButton();
    void setupOutputLabel();
    void setupConstraints();
    std::vector<platform::ui::ViewPtr> boundControls() const;

    bool isOnDevice() const;
    void animateBackground(double alpha, std::function<void()> completion = {});

    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer_;
    std::shared_ptr<ZelPlayerConfig> playerConfig_;
    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::optional<ZelPlayerConfigMetaData> metaData_;
    std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme_;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_ =
        std::make_unique<platform::rx::DisposeBag>();
    // Hides the controls after `fadeDelay` on the device; made first, as the controls report
    // their taps to it.
    std::shared_ptr<PlayerFadingHandler> fadingHandler_;
    std::shared_ptr<ZelPlayerControlBinding> controlBinding_;
    const std::shared_ptr<platform::ui::View> contentView_;
    const std::shared_ptr<ZelMultistateButton> dismissButton_;
    const std::shared_ptr<ZelMultistateButton> playPauseToggleButton_;
    const std::shared_ptr<ZelMultistateButton> fullscreenButton_;
    const std::shared_ptr<ZelSlider> progressSlider_;
    const std::shared_ptr<platform::ui::Label> elapsedTimeLabel_;
    const std::shared_ptr<platform::ui::Label> durationTimeLabel_;
    const std::shared_ptr<platform::ui::Label> livestreamOffsetLabel_;
    const std::shared_ptr<ZelMultistateButton> liveButton_;
    const std::shared_ptr<ZelMultistateButton> seekBackButton_;
    const std::shared_ptr<ZelMultistateButton> seekForwardButton_;
    const std::shared_ptr<ZelLoadingViewDefault> loadingView_;
    const std::shared_ptr<ZelMultistateButton> muteButton_;
    const std::shared_ptr<ZelSlider> volumeSlider_;
    const std::shared_ptr<ZelMultistateLabel> outputChannelLabel_;
    const std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<ZelCastButton> chromeCastButton_;
    const std::shared_ptr<platform::ui::SystemVolumeView> mpVolume_;
    const std::shared_ptr<platform::ui::StackView> externalEventStackView_;
    platform::ui::LayoutConstraintPtr centerButtonWidthConsraint_;
    platform::ui::LayoutConstraintPtr centerButtonHeightConsraint_;
    bool placed_ = false;
};

} // namespace zel
