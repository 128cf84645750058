/*
 * Applies the DVR access decision; a denial also resets the size to zero.
 */
#include "zel/config/ZelDVR.hpp"

namespace zel {

void ZelDVR::adaptTo(bool accessGranted) {
    enabled = accessGranted;
    if (!accessGranted) {
        size = 0;
    }
}

} // namespace zel
