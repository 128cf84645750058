#pragma once

#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/modes/ZelPlayerModeSettings.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

#include <memory>

namespace zel {

namespace platform {
class Timer;
}
namespace platform::rx {
class DisposeBag;
}
namespace platform::ui {
class ViewController;
struct ViewWillTransitionCall;
} // namespace platform::ui
class ZelPlayerModePresentationViewController;

/// Shows the player view full-screen in a window of its own above the application window.
/// Presenting starts at once: the application window fades out (0.2 s), a phone is turned to
/// the presentation orientation and the player fades in (0.33 s). Landscape reports as
/// `fullscreen`, portrait as `inline`. Releasing fades the player out (0.33 s).
///
/// A presentation that waits for a turn of the interface finishes by itself when no usable
/// turn has come within `presentationTimeout` seconds.
class ZelPlayerModePresentation : public ZelPlayerMode {
public:
    static constexpr double appWindowFadeDuration = 0.2;
    static constexpr double playerFadeDuration = 0.33;
    static constexpr double rotationAnimationDuration = 0.4;
    static constexpr double presentationTimeout = 1.0;

    /// The presenting controller is not used. Throws `std::invalid_argument` when the
    /// application has no key window.
    static std::shared_ptr<ZelPlayerModePresentation>
    create(platform::ui::ViewPtr playerView,
           std::shared_ptr<platform::ui::ViewController> presentingViewController,
           ZelPlayerModeSettingsPresentation settings = {});
    ~ZelPlayerModePresentation() override;

    ZelPlayerModeState state() const override;
    void receivedFullscreenChangeRequest(
        std::optional<platform::ui::InterfaceOrientation> target) override;
    void isMaster(bool) override {}
    void resume() override {}
    /// Dismisses with the 0.33 s fade, then calls the completion.
    void release(std::function<void()> completion) override;

    // Read by tests.
    const platform::ui::WindowPtr& playerWindow() const { return playerWindow_; }
    const platform::ui::WindowPtr& appWindow() const { return appWindow_; }
    std::shared_ptr<platform::ui::ViewController> playerController() const;
    bool isPresenting() const { return disposeBagPresentation_ != nullptr; }

private:
    ZelPlayerModePresentation(platform::ui::ViewPtr playerView, platform::ui::WindowPtr appWindow,
                              ZelPlayerModeSettingsPresentation settings);
    void setup();
    void present();
    void presentPlayerView(std::function<void()> completion);
    void finishPresentation();
    void endPresentationWait();
    void addTransitionObserver();
    void handleTransition(const platform::ui::ViewWillTransitionCall& call);
    void dismiss(std::function<void()> completion);
    std::function<void()> finishingStep();

    platform::ui::ViewPtr playerView_;
    platform::ui::WindowPtr appWindow_;
    platform::ui::WindowPtr playerWindow_;
    std::shared_ptr<ZelPlayerModePresentationViewController> playerController_;
    double tmpWindowLevel_ = 0;
    platform::ui::InterfaceOrientation lastOrientation_ =
        platform::ui::InterfaceOrientation::unknown;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    std::unique_ptr<platform::rx::DisposeBag> disposeBagPresentation_;
    std::shared_ptr<platform::Timer> presentationTimer_;
    /// Set by the release: a fade of the presentation that ends afterwards finishes nothing.
    bool isDismissing_ = false;
};

} // namespace zel
