#pragma once

#include "zel/modes/ZelPlayerRotation.hpp"

#include <memory>

namespace zel {

/// Refuses autorotation while a cast dialog or the expanded cast controller is presented. The
/// shared instance is the one in use: every player adds it to its rotation rules, the cast
/// button and the widget controller set its flags.
class ZelChromeCastRotationRule : public ZelPlayerRotationRule {
public:
    static std::shared_ptr<ZelChromeCastRotationRule> sharedInstance();

    bool execute() override {
        return !isExpandedControllerPresented && !isDialogControllerPresented;
    }

    bool isExpandedControllerPresented = false;
    bool isDialogControllerPresented = false;
};

} // namespace zel
