#pragma once

#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/NotificationCenter.hpp"

#include <memory>

namespace zel {

/// The inline mode's rule: refuses rotation from the moment the application enters the
/// background until it becomes active again, and always when the mode set the flag below.
class ZelPlayerModeInlineRotationRule : public ZelPlayerRotationRule {
public:
    /// Made active, flag false, listening to the application's notifications.
    static std::shared_ptr<ZelPlayerModeInlineRotationRule> create();
    ~ZelPlayerModeInlineRotationRule() override;

    bool isApplicationActive = true;
    bool isAutoLandscapeFalseAndShouldAutorotateDisabled = false;

    void applicationDidBecomeActive() { isApplicationActive = true; }
    void applicationDidBecomeInActive() { isApplicationActive = false; }

    bool execute() override {
        return isApplicationActive && !isAutoLandscapeFalseAndShouldAutorotateDisabled;
    }

private:
    ZelPlayerModeInlineRotationRule() = default;
    platform::ObserverHandle activeHandle_;
    platform::ObserverHandle backgroundHandle_;
};

} // namespace zel
