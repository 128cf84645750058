/*
 * Turns player, item and time-control states into fixed names equal to their enumerators.
 */
#include "zel/platform/av/MediaTypes.hpp"

namespace zel::platform::av {

const char* toString(PlayerStatus status) {
    switch (status) {
    case PlayerStatus::unknown:
        return "unknown";
    case PlayerStatus::readyToPlay:
        return "readyToPlay";
    case PlayerStatus::failed:
        return "failed";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new enumerator lacks its case; the same holds below.
    return "unknown";
}

const char* toString(PlayerItemStatus status) {
    switch (status) {
    case PlayerItemStatus::unknown:
        return "unknown";
    case PlayerItemStatus::readyToPlay:
        return "readyToPlay";
    case PlayerItemStatus::failed:
        return "failed";
    }
    return "unknown";
}

const char* toString(TimeControlStatus status) {
    switch (status) {
    case TimeControlStatus::paused:
        return "paused";
    case TimeControlStatus::waitingToPlayAtSpecifiedRate:
        return "waitingToPlayAtSpecifiedRate";
    case TimeControlStatus::playing:
        return "playing";
    }
    // An unlisted value reads as paused, since this enumeration has no unknown state.
    return "paused";
}

} // namespace zel::platform::av
