#pragma once

#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/platform/ui/TransitionCoordinator.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zel {

class ZelInlineAnimator;
class ZelPlayerWindow;

/// What the inline animator asks of the inline mode.
class ZelInlineAnimatorDelegate {
public:
    struct Animation {
        std::function<void(ZelPlayerModeState, platform::ui::Rect, double)> animation;
        std::function<void(ZelPlayerModeState, platform::ui::Rect)> onCompletion;
    };

    virtual ~ZelInlineAnimatorDelegate() = default;
    virtual void animatorWillChangeToState(ZelInlineAnimator& animator,
                                           ZelPlayerModeState state) = 0;
    virtual std::optional<std::vector<Animation>>
    animatorIsAnimatingToState(ZelInlineAnimator& animator, ZelPlayerModeState state,
                               platform::ui::Rect targetFrame) = 0;
    virtual void animatorDidChangeToState(ZelInlineAnimator& animator,
                                          ZelPlayerModeState state) = 0;
};

/// Moves the inline player view between the host's container and the application window,
/// and owns the window whose controller answers the autorotation questions. While full
/// screen the application window is raised above the status bar and that window lies one
/// level above it.
class ZelInlineAnimator : public std::enable_shared_from_this<ZelInlineAnimator> {
public:
    static constexpr double duration = 0.5;
    static constexpr double raisedWindowLevel = platform::ui::WindowLevel::statusBar + 1000.0;

    static std::shared_ptr<ZelInlineAnimator>
    create(platform::ui::ViewControllerPtr playerController, platform::ui::ViewPtr playerView,
           platform::ui::ViewPtr containerView, platform::ui::WindowPtr appWindow);

    /// The inline mode; held weakly, the mode owns the animator.
    std::weak_ptr<ZelInlineAnimatorDelegate> delegate;
    bool isInTransition = false;
    std::shared_ptr<ZelPlayerWindow> playerWindow;
    bool isFullscreen = false;

    const platform::ui::ViewPtr& playerView() const { return playerView_; }
    const platform::ui::ViewPtr& backgroundView() const { return backgroundView_; }
    double tmpWindowLevel() const { return tmpWindowLevel_; }

    void setupPlayerWindow();
    void addBackgroundViewToWindow();
    void addPlayerViewToContainer();

    void rotateToFullscreen(double angle,
                            std::shared_ptr<platform::ui::TransitionCoordinator> coordinator);
    void rotateToInline(double angle,
                        std::shared_ptr<platform::ui::TransitionCoordinator> coordinator);
    void prepareFullscreenTransition();
    void animateToFullscreen(double angle, std::function<void()> completion = {});
    void prepareInlineTransition();
    void animateToInline();

    /// Set by the mode's release: a change under way stops where it stands, since the
    /// delegate may release the mode while it hears that the change begins.
    void release() { isReleased_ = true; }
    bool isReleased() const { return isReleased_; }

private:
    ZelInlineAnimator(platform::ui::ViewControllerPtr playerController,
                      platform::ui::ViewPtr playerView, platform::ui::ViewPtr containerView,
                      platform::ui::WindowPtr appWindow);
    static void animate(std::function<void()> animations, std::function<void()> completion);

    platform::ui::WindowPtr appWindow_;
    platform::ui::ViewControllerPtr playerController_;
    platform::ui::ViewPtr containerView_;
    platform::ui::ViewPtr playerView_;
    platform::ui::ViewPtr backgroundView_;
    double tmpWindowLevel_ = platform::ui::WindowLevel::normal;
    bool isReleased_ = false;
};

} // namespace zel
