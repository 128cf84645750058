/*
 * Allows autorotation only with live rules and an idle animator; after the mode's release it
 * refuses.
 */
#include "ZelPlayerInlineViewController.hpp"

#include "ZelInlineAnimator.hpp"

namespace zel {

bool ZelPlayerInlineViewController::shouldAutorotate() const {
    auto current = animator.lock();
    return rotation && rotation->shouldRotate() && current && !current->isInTransition && isMaster;
}

} // namespace zel
