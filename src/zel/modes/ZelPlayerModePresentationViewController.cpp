/*
 * Decides which orientations the presentation window allows and which one it starts in; the mask
 * in force bounds both choices.
 */
#include "ZelPlayerModePresentationViewController.hpp"

#include "zel/modes/OrientationExtensions.hpp"

namespace zel {

using platform::ui::InterfaceOrientation;

unsigned ZelPlayerModePresentationViewController::supportedInterfaceOrientations() const {
    return isOrientationRestrictionActive ? settings.supportedInterfaceOrientation
                                          : platform::ui::maskAll;
}

InterfaceOrientation
ZelPlayerModePresentationViewController::preferredInterfaceOrientationForPresentation() const {
    const auto mask = supportedInterfaceOrientations();
    auto answer = ViewController::preferredInterfaceOrientationForPresentation();
    // A platform answer outside the mask gives way to the mask's first orientation; an empty mask
    // leaves it unchanged.
    if (!maskContains(mask, answer)) {
        auto orientations = maskOrientations(mask);
        if (!orientations.empty())
            answer = orientations.front();
    }
    // Comes last so that the host's start orientation wins when allowed.
    if (settings.startOrientation && maskContains(mask, *settings.startOrientation))
        answer = *settings.startOrientation;
    return answer;
}

} // namespace zel
