#pragma once

#include "zel/cast/ZelChromeCastExpandedController.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

namespace zel {

class ZelLoadingViewDefault;
class ZelMultistateButton;
class ZelSlider;

/// The built-in expanded controller: a card over a dimmed screen with the image, title and
/// subtitle of the media on the receiver, the device it plays on, a progress slider with
/// elapsed time and duration, play/pause and mute buttons, a loading indicator and a close
/// button. Playback goes through its binding; the device label follows a cast connection of
/// its own.
class ZelChromeCastDefaultExpandedController : public ZelChromeCastExpandedController,
                                               public ZelChromeCastConnectionDelegate {
public:
    /// Content insets and heights of the card, in points.
    static constexpr double padSideInset = 120;
    static constexpr double padVerticalInset = 200;
    static constexpr double phonePortraitInset = 24;
    static constexpr double phonePortraitHeight = 500;
    static constexpr double phoneLandscapeInset = 140;
    static constexpr double phoneLandscapeHeight = 300;

    static std::shared_ptr<ZelChromeCastDefaultExpandedController> create();

    std::shared_ptr<ZelPlayerControlBinding> binding() const override { return binding_; }
    /// Unbinds the controls from the previous binding, then binds them to the new one.
    void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding) override;
    std::shared_ptr<ZelChromeCastExpandedControllerDelegate> delegate() const override {
        return delegate_.lock();
    }
    /// Held weakly: the widget controller that shows this controller holds it.
    void setDelegate(std::shared_ptr<ZelChromeCastExpandedControllerDelegate> delegate) override {
        delegate_ = delegate;
    }
    /// The close button's tap: tells the delegate, if any.
    virtual void closeButtonWasClicked();

    void castingStarted(ZelChromeCastConnection&) override { updateDeviceLabel(); }
    void castingEnded(ZelChromeCastConnection&) override { updateDeviceLabel(); }

    void viewDidLoad() override;

protected:
    friend class platform::ui::ViewController;
    ZelChromeCastDefaultExpandedController();
    void viewWillTransitionToSize(
        platform::ui::Size size,
        const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) override;

private:
    void setupLabels();
    void setupProgressSlider();
    void setupButtons();
    void setupLayout();
    void updateDeviceLabel();
    std::vector<platform::ui::ViewPtr> boundControls() const;

    std::shared_ptr<ZelPlayerControlBinding> binding_;
    std::weak_ptr<ZelChromeCastExpandedControllerDelegate> delegate_;
    const std::shared_ptr<ZelChromeCastConnection> connection_;
    platform::ui::LayoutConstraintPtr contentViewHeightConstraint_;
    platform::ui::LayoutConstraintPtr contentViewLeadingConstraint_;
    platform::ui::LayoutConstraintPtr contentViewTrailingConstraint_;
    const std::shared_ptr<platform::ui::View> backgroundView_;
    const std::shared_ptr<platform::ui::View> contentView_;
    const std::shared_ptr<platform::ui::ImageView> imageView_;
    const std::shared_ptr<platform::ui::Label> titleLabel_;
    const std::shared_ptr<platform::ui::Label> subtitleLabel_;
    const std::shared_ptr<platform::ui::Label> deviceLabel_;
    const std::shared_ptr<ZelSlider> progressSlider_;
    const std::shared_ptr<platform::ui::Label> elapsedTimeLabel_;
    const std::shared_ptr<platform::ui::Label> durationTimeLabel_;
    const std::shared_ptr<ZelMultistateButton> playPauseToggleButton_;
    const std::shared_ptr<ZelMultistateButton> muteButton_;
    const std::shared_ptr<ZelLoadingViewDefault> loadingView_;
    const std::shared_ptr<platform::ui::Button> closeButton_;
};

} // namespace zel
