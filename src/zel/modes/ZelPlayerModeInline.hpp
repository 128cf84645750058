#pragma once

#include "zel/modes/DeviceOrientationProtocol.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/modes/ZelPlayerModeSettings.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

#include <memory>

namespace zel {

namespace platform::rx {
class DisposeBag;
}
namespace platform::ui {
struct ViewWillTransitionCall;
}
class ZelInlineAnimator;
class ZelPlayerInlineViewController;
class ZelPlayerModeInlineRotationRule;
class ZelPlayerRotation;
class InlineAnimatorBridge;

/// Keeps the player view in the host's container and moves it full-screen over the
/// application window on request, or when a portrait-only host's device turns to landscape
/// (master player only), and back.
class ZelPlayerModeInline : public ZelPlayerMode {
public:
    /// Adds the mode's rotation rule to `rotation` and puts the player view into the
    /// container. Throws `std::invalid_argument` without a container view.
    static std::shared_ptr<ZelPlayerModeInline>
    create(platform::ui::ViewPtr playerView, ZelPlayerModeSettingsInline settings,
           std::shared_ptr<ZelPlayerRotation> rotation,
           std::shared_ptr<DeviceOrientationProtocol> device = ZelCurrentDevice::create());
    ~ZelPlayerModeInline() override;

    ZelPlayerModeState state() const override;
    void receivedFullscreenChangeRequest(
        std::optional<platform::ui::InterfaceOrientation> target) override;
    void isMaster(bool master) override;
    void suspend() override;
    void resume() override;
    void reset() override;
    /// Tears down the window and the controller, takes the mode's rule out of the rotation
    /// object, and calls the completion at once.
    void release(std::function<void()> completion) override;

    // Read by tests and by the player.
    bool master() const { return isMaster_; }
    platform::ui::InterfaceOrientation lastOrientation() const { return lastOrientation_; }
    platform::ui::InterfaceOrientation preferredLandscape() const { return preferredLandscape_; }
    const std::shared_ptr<ZelPlayerModeInlineRotationRule>& inlineModeRotationRule() const {
        return inlineModeRotationRule_;
    }
    const std::shared_ptr<ZelInlineAnimator>& animator() const { return animator_; }
    std::shared_ptr<platform::ui::ViewController> playerController() const;

private:
    friend class InlineAnimatorBridge;
    ZelPlayerModeInline(ZelPlayerModeSettingsInline settings,
                        std::shared_ptr<ZelPlayerRotation> rotation,
                        std::shared_ptr<DeviceOrientationProtocol> device);
    void setup();
    void change(std::optional<platform::ui::InterfaceOrientation> target);
    void addTransitionSubscriptions();
    bool transitionFilter(bool forFullscreen) const;
    void fullscreenHandler(const platform::ui::ViewWillTransitionCall& call);
    void inlineHandler(const platform::ui::ViewWillTransitionCall& call);
    bool isAutoLandscapeFullscreenPossible() const;
    platform::ui::InterfaceOrientation currentOrientation() const;
    void noteOrientation(platform::ui::InterfaceOrientation orientation);

    platform::ui::WindowPtr appWindow_;
    std::shared_ptr<ZelPlayerInlineViewController> playerController_;
    std::shared_ptr<ZelInlineAnimator> animator_;
    std::shared_ptr<InlineAnimatorBridge> animatorDelegate_;
    std::shared_ptr<ZelPlayerRotation> rotation_;
    std::shared_ptr<ZelPlayerModeInlineRotationRule> inlineModeRotationRule_;
    std::shared_ptr<DeviceOrientationProtocol> device_;
    ZelPlayerModeSettingsInline settings_;
    platform::ui::InterfaceOrientation preferredLandscape_ =
        platform::ui::InterfaceOrientation::landscapeLeft;
    bool isMaster_ = true;
    platform::ui::InterfaceOrientation lastOrientation_ =
        platform::ui::InterfaceOrientation::unknown;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
};

} // namespace zel
