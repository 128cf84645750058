/*
 * A root controller that carries the host's settings and one switch for the orientation mask;
 * ZelPlayerModePresentation creates it and flips the switch when presenting finishes.
 */
#pragma once

#include "zel/modes/ZelPlayerModeSettings.hpp"
#include "zel/platform/ui/ViewController.hpp"

namespace zel {

/// Root of the presentation mode's window: all orientations while presenting, the host's
/// mask once the presentation has finished.
class ZelPlayerModePresentationViewController : public platform::ui::ViewController {
public:
    static std::shared_ptr<ZelPlayerModePresentationViewController>
    create(ZelPlayerModeSettingsPresentation settings) {
        return ViewController::make<ZelPlayerModePresentationViewController>(std::move(settings));
    }

    // finishPresentation also reads this as the sign that it has already run, so setting it
    // earlier would suppress the finishing notice.
    bool isOrientationRestrictionActive = false;
    const ZelPlayerModeSettingsPresentation settings;

    unsigned supportedInterfaceOrientations() const override;
    platform::ui::InterfaceOrientation
    preferredInterfaceOrientationForPresentation() const override;
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override { return true; }

protected:
    // Lets ViewController::make reach the protected constructor on behalf of create.
    friend class platform::ui::ViewController;
    explicit ZelPlayerModePresentationViewController(ZelPlayerModeSettingsPresentation settings)
        : settings(std::move(settings)) {}
};

} // namespace zel
