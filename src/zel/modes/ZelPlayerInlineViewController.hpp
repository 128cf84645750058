#pragma once

#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/ui/ViewController.hpp"

#include <memory>

namespace zel {

class ZelInlineAnimator;

/// Root of the inline animator's window: answers the platform's autorotation questions for
/// an inline player.
class ZelPlayerInlineViewController : public platform::ui::ViewController {
public:
    static std::shared_ptr<ZelPlayerInlineViewController>
    create(std::shared_ptr<ZelPlayerRotation> rotation, platform::ui::StatusBarStyle style) {
        return ViewController::make<ZelPlayerInlineViewController>(std::move(rotation), style);
    }

    /// Held weakly: the mode owns the animator, and the animator's window holds this one.
    std::weak_ptr<ZelInlineAnimator> animator;
    bool isMaster = false;
    std::shared_ptr<ZelPlayerRotation> rotation;

    /// Only while the rules allow it, no change runs and the player is the master.
    bool shouldAutorotate() const override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
        return statusBarStyle_;
    }
    bool prefersStatusBarHidden() const override { return true; }

protected:
    friend class platform::ui::ViewController;
    ZelPlayerInlineViewController(std::shared_ptr<ZelPlayerRotation> rotation,
                                  platform::ui::StatusBarStyle style)
        : rotation(std::move(rotation)), statusBarStyle_(style) {}

private:
    const platform::ui::StatusBarStyle statusBarStyle_;
};

} // namespace zel
