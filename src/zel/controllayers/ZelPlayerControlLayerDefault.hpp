/*
 * Declares a view that is also the control layer, the session observer and the fading handler's
 * delegate, so player events, fade queries and button taps meet in one object. A layer is made by
 * `create()`, attached by `setRelatedPlayer()`, configured by `setPlayerConfig()` and let go by
 * `reset()`. The widgets are shared pointers handed out by const getters, while the wiring and
 * layout steps stay private. Two overlay pointers double as the open-or-closed state, and two
 * constraint lists hold the alternative layouts.
 */
#pragma once

#include "zel/controls/PlayerFadingHandler.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/session/ZelMediaSessionObserver.hpp"

#include <memory>
#include <vector>

namespace zel {

// Forward declarations are enough because these types appear here only behind shared pointers,
// references and const pointers. Code that calls into a part obtained from a getter has to include
// that part's own header.
class PlayerSeekViewHandler;
class PlayerVolumeView;
class ZelGradientView;
class ZelImageTextControl;
class ZelLoadingViewDefault;
class ZelMultistateButton;
class ZelPlayerControlBinding;
class ZelPlayerControlLayerOverlay;
class ZelPlayerControlLayerOverlayExternalPlaybackChannels;
class ZelPlayerControlOverlayDefaultSettingsOverlay;
class ZelPlayerControlsScheme;
class ZelSlider;

/// The built-in control layer (theme 0): play/pause, seek controls and tap zones, the progress
/// slider with its time labels, the live, promotion, settings, output and fullscreen buttons,
/// a loading indicator and the volume indicator. The binding drives the bound controls; the
/// layer decides visibility, fading and its overlays. It holds its player weakly and its
/// binding strongly until `reset()`, which the layer manager calls when it takes it away.
class ZelPlayerControlLayerDefault : public platform::ui::View,
                                     public ZelPlayerControlLayer,
                                     public ZelMediaSessionObserver,
                                     public PlayerFadingHandlerDelegate {
public:
    // Static constexpr members are implicitly inline, so both can be used without an instance and
    // need no definition in a source file.
    static constexpr double layoutAnimationDuration = 0.5;
    static constexpr double overlayAnimationDuration = 0.33;

    // The way in for callers, as the constructor is protected. Wiring that needs `shared()` has to
    // wait until a shared pointer owns the layer, which is not yet the case inside a constructor.
    static std::shared_ptr<ZelPlayerControlLayerDefault>
    create(std::shared_ptr<ZelPlayerControlBinding> binding);
    ~ZelPlayerControlLayerDefault() override;

    // The control-layer contract.
    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    // Hands out the held object itself, not a copy, so the caller and the layer share one size
    // class.
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override;
    // Null before a player is attached and once the player is gone, so test the result on each
    // use. The returned pointer keeps the player alive while it is held: use it within a call and
    // don't store it, or the weak link loses its point.
    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const override {
        return relatedPlayer_.lock();
    }
    /// Attaches the layer to the player: session observer, seek handler, gradients,
    /// elapsed-time width and the settings button.
    void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess> player) override;
    // Shares the stored configuration, and is null for as long as none is stored.
    std::shared_ptr<ZelPlayerConfig> playerConfig() const override { return playerConfig_; }
    /// Applies the controls scheme to the seek controls and the feature list to the
    /// promotion button.
    void setPlayerConfig(std::shared_ptr<ZelPlayerConfig> config) override;
    /// Leaves a layer that holds no player, binding, subscription or timer.
    void reset() override;

    /// 0.4 s on a pad, 0.3 s in the presentation mode, else 0.5 s.
    double gradientResizeDuration() const;
    // Takes the pointer as it is, so the type admits a null scheme, unlike the reference in
    // `updatePromotionButton()`.
    void updateSeekButtonLabels(const std::shared_ptr<ZelPlayerControlsScheme>& scheme);
    // Takes a reference: a caller that starts from the nullable `playerConfig_` must test it
    // before dereferencing.
    void updatePromotionButton(const ZelPlayerConfig& config);
    /// 60 points from an hour on, else 40; a non-finite duration changes nothing.
    void setupElapsedTimeConstraints(float duration);

    /// Shows the controls and keeps them shown (no auto-hide).
    void showContentViewConstantly();
    /// Closes the open overlay and brings the controls back with a fresh timer.
    void close(ZelPlayerControlLayerOverlay& overlay);

    // The view system may call this many times over a layer's life, so work added here must be
    // repeatable and must not add views or constraints afresh on each pass.
    void layoutSubviews() override;

    // Session reactions.
    void willPlay(ZelMediaSession& session) override;
    void willPause(ZelMediaSession& session) override;
    void isPlayerLoadingChanged(ZelMediaSession& session) override;
    void availableAudioTracks(ZelMediaSession& session,
                              const std::vector<ZelMediaAudioTrack>& tracks) override;
    void videoReachedEnd(ZelMediaSession& session) override;

    // The fading handler's question to its delegate. A handler holds its delegate strongly and
    // this layer holds its handler, so handing over the layer itself ties the two into a ring that
    // lasts until one side lets go.
    bool fadingHandlerIsVideoPlaying() override;

    // The parts, for tests and for the overlays.
    const std::shared_ptr<ZelPlayerControlBinding>& controlBinding() const {
        // This getter and those below return a reference to the member, not a new owner. Copy the
        // shared pointer if the part must outlive the layer or a later reassignment of the field;
        // a kept reference would see the new value, or dangle once the layer is gone.
        return controlBinding_;
    }
    const std::shared_ptr<PlayerSeekViewHandler>& seekHandler() const { return seekHandler_; }
    const std::shared_ptr<PlayerFadingHandler>& fadingHandler() const { return fadingHandler_; }
    const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::ui::StackView>& leadingControlsStackView() const {
        return leadingControlsStackView_;
    }
    const std::shared_ptr<platform::ui::StackView>& trailingControlsStackView() const {
        return trailingControlsStackView_;
    }
    const std::shared_ptr<PlayerVolumeView>& volumeView() const { return volumeView_; }
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const {
        return playPauseToggleButton_;
    }
    const std::shared_ptr<ZelMultistateButton>& fullscreenButton() const {
        return fullscreenButton_;
    }
    const std::shared_ptr<ZelSlider>& progressSlider() const { return progressSlider_; }
    const std::shared_ptr<platform::ui::Label>& elapsedTimeLabel() const {
        return elapsedTimeLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& durationTimeLabel() const {
        return durationTimeLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& livestreamOffsetLabel() const {
        return livestreamOffsetLabel_;
    }
    const std::shared_ptr<ZelMultistateButton>& liveButton() const { return liveButton_; }
    const std::shared_ptr<ZelLoadingViewDefault>& loadingView() const { return loadingView_; }
    const std::shared_ptr<ZelImageTextControl>& seekBackControl() const { return seekBackControl_; }
    const std::shared_ptr<ZelImageTextControl>& seekForwardControl() const {
        return seekForwardControl_;
    }
    const std::shared_ptr<platform::ui::View>& seekBackView() const { return seekBackView_; }
    const std::shared_ptr<platform::ui::View>& seekForwardView() const { return seekForwardView_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Label>& competitionLabel() const {
        return competitionLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::ui::Button>& externalChannelsButton() const {
        return externalChannelsButton_;
    }
    const std::shared_ptr<platform::ui::Button>& settingsButton() const { return settingsButton_; }
    const std::shared_ptr<platform::ui::Button>& promotionButton() const {
        return promotionButton_;
    }
    // Null while the settings overlay is closed, as `isOverlayOpen()` reads the same pointer.
    const std::shared_ptr<ZelPlayerControlOverlayDefaultSettingsOverlay>&
    playerSettingsOverlay() const {
        return playerSettingsOverlay_;
    }
    // Null while the channel chooser is closed, for the same reason.
    const std::shared_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels>&
    playerChannelSelectionView() const {
        return playerChannelSelectionView_;
    }
    const std::vector<platform::ui::LayoutConstraintPtr>& constraintsPhonePortrait() const {
        return constraintsPhonePortrait_;
    }
    const std::vector<platform::ui::LayoutConstraintPtr>& constraintsPadAndPhoneLandscape() const {
        return constraintsPadAndPhoneLandscape_;
    }
    const std::shared_ptr<ZelGradientView>& topGradientView() const { return topGradientView_; }
    const std::shared_ptr<ZelGradientView>& bottomGradientView() const {
        return bottomGradientView_;
    }

    std::string typeName() const override { return "ZelPlayerControlLayerDefault"; }

protected:
    // Lets the view base's generic factory reach the protected constructor.
    friend class platform::ui::View;
    explicit ZelPlayerControlLayerDefault(std::shared_ptr<ZelPlayerControlBinding> binding);

private:
    void build();
    void setupSeekZones();
    void setupStackViews();
    void setupPlayPauseToggle();
    void setupTimeLabel(const std::shared_ptr<platform::ui::Label>& label);
    void setupProgressSlider();
    void setupLiveButton();
    void setupPromotionButton();
    void setupSettingsButton();
    void setupExternalChannelsButton();
    void setupFullscreenButton();
    // One routine serves both directions: the control and image come from the caller, and
    // `forward` tells which way the control seeks.
    void setupSeekControl(const std::shared_ptr<ZelImageTextControl>& control, const char* image,
                          bool forward);
    void setupLoadingView();
    void setupInfoLabels();
    void setupConstraints();

    void updateConstraints(ZelPlayerModeState state);
    void updateSeekButtonInsets(ZelPlayerModeState state);
    // The raw pointer only lends the size class for the call and can be null. Don't keep it; the
    // owner is `sizeClass_`.
    void updateUIElements(const ZelSizeClass* sizeClass);

    // Derived from the two pointers, with no flag to keep in step. With the settings overlay set
    // and the chooser null it is true; it turns false only when both are null, so closing an
    // overlay must also clear its pointer.
    bool isOverlayOpen() const { return playerSettingsOverlay_ || playerChannelSelectionView_; }
    void openSettingsOverlay();
    void openChannelChooser();
    void promotionTapped();
    // Takes the common overlay base, so the settings overlay and the channel chooser can share one
    // way of being presented.
    void presentOverlay(const std::shared_ptr<ZelPlayerControlLayerOverlay>& overlay);
    /// After the controls faded out: the chooser for the player's mode, above the controls.
    void showChannelChooser();
    // The class has no session field, so code asks here at the moment of use instead of relying on
    // a stored session that the player may have replaced.
    std::shared_ptr<ZelMediaSession> relatedSession() const;

    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::shared_ptr<ZelPlayerConfig> playerConfig_;
    std::weak_ptr<ZelControlLayerPlayerAccess> relatedPlayer_;
    std::shared_ptr<PlayerSeekViewHandler> seekHandler_;
    std::shared_ptr<PlayerFadingHandler> fadingHandler_;
    // Held by pointer so that the subscriptions can be ended before the layer dies: destroying the
    // bag disposes what is in it. Once the pointer is cleared there is no bag to add to.
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_ =
        std::make_unique<platform::rx::DisposeBag>();
    // Members are destroyed in reverse order of declaration, so the widget pointers below are
    // released before the binding, the bag and the fading handler. Keep that in mind when moving
    // fields.
    std::shared_ptr<ZelPlayerControlBinding> controlBinding_;

    std::shared_ptr<platform::ui::View> contentView_;
    std::shared_ptr<platform::ui::StackView> leadingControlsStackView_;
    std::shared_ptr<platform::ui::StackView> trailingControlsStackView_;
    std::shared_ptr<PlayerVolumeView> volumeView_;
    std::shared_ptr<ZelMultistateButton> playPauseToggleButton_;
    std::shared_ptr<ZelMultistateButton> fullscreenButton_;
    std::shared_ptr<ZelSlider> progressSlider_;
    std::shared_ptr<platform::ui::Label> elapsedTimeLabel_;
    std::shared_ptr<platform::ui::Label> durationTimeLabel_;
    std::shared_ptr<platform::ui::Label> livestreamOffsetLabel_;
    std::shared_ptr<ZelMultistateButton> liveButton_;
    std::shared_ptr<ZelLoadingViewDefault> loadingView_;
    std::shared_ptr<ZelImageTextControl> seekBackControl_;
    std::shared_ptr<ZelImageTextControl> seekForwardControl_;
    std::shared_ptr<platform::ui::View> seekBackView_;
    std::shared_ptr<platform::ui::View> seekForwardView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> competitionLabel_;
    std::shared_ptr<platform::ui::Label> dateLabel_;
    std::shared_ptr<platform::ui::Button> externalChannelsButton_;
    std::shared_ptr<platform::ui::Button> settingsButton_;
    std::shared_ptr<platform::ui::Button> promotionButton_;
    // Set means open: a pointer left here after the chooser is removed would keep
    // `isOverlayOpen()` true.
    std::shared_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels>
        playerChannelSelectionView_;
    std::shared_ptr<ZelPlayerControlOverlayDefaultSettingsOverlay> playerSettingsOverlay_;
    // This list and the next are alternatives for the same views. Deactivate one before activating
    // the other, as two active sets can demand conflicting positions.
    std::vector<platform::ui::LayoutConstraintPtr> constraintsPhonePortrait_;
    std::vector<platform::ui::LayoutConstraintPtr> constraintsPadAndPhoneLandscape_;
    // Kept so that the width can be changed in place as the duration becomes known. A 59-minute
    // video gets 40 points and a 60-minute one 60, while a NaN or infinite duration leaves the
    // last width standing.
    platform::ui::LayoutConstraintPtr elapsedTimeWidth_;
    std::shared_ptr<ZelGradientView> topGradientView_;
    std::shared_ptr<ZelGradientView> bottomGradientView_;
};

} // namespace zel
