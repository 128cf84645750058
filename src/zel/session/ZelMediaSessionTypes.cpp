/*
 * Gives the session's enums and state objects short fixed names. The enum overloads switch over
 * the enumerators, while the two state overloads ask one predicate after another and name the last
 * case by elimination. The results are string literals, so callers may keep the pointer and must
 * not free it.
 */
#include "zel/session/ZelMediaSessionTypes.hpp"
#include "zel/session/ZelMediaSessionState.hpp"
#include "zel/session/ZelSeekSequence.hpp"
#include "zel/session/ZelURLAssetState.hpp"

namespace zel {

const char* toString(ZelMediaPlaybackChannelType type) {
    switch (type) {
    case ZelMediaPlaybackChannelType::avPlayer:
        return "avPlayer";
    case ZelMediaPlaybackChannelType::chromeCast:
        return "chromeCast";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. Having no default
    // case lets compilers warn when a new enumerator is not handled.
    return "?";
}

const char* toString(ZelMediaSessionStreamType type) {
    switch (type) {
    case ZelMediaSessionStreamType::vod:
        return "vod";
    case ZelMediaSessionStreamType::livestream:
        return "livestream";
    case ZelMediaSessionStreamType::unknown:
        return "unknown";
    }
    return "?";
}

// "avPlayer" and "chromeCast" are also names of channel types, so the text alone does not tell
// which enum it came from.
const char* toString(ZelMediaSessionOutputChannel channel) {
    switch (channel) {
    case ZelMediaSessionOutputChannel::airPlay:
        return "airPlay";
    case ZelMediaSessionOutputChannel::avPlayer:
        return "avPlayer";
    case ZelMediaSessionOutputChannel::chromeCast:
        return "chromeCast";
    }
    return "?";
}

const char* toString(ZelMediaSessionPlayingState state) {
    switch (state) {
    case ZelMediaSessionPlayingState::initializing:
        return "initializing";
    case ZelMediaSessionPlayingState::playing:
        return "playing";
    case ZelMediaSessionPlayingState::paused:
        return "paused";
    }
    return "?";
}

const char* toString(const ZelMediaSessionState& state) {
    if (state.isActive())
        return "active";
    if (state.isSuspended())
        return "suspended";
    if (state.isError())
        return "error";
    if (state.isReadyToInitialize())
        return "readyToInitialize";
    if (state.isInitializing())
        return "initializing";
    // Whatever matched no test above ends here, so a newly added kind of state would read as
    // "completed" until it gets its own test.
    return "completed";
}

const char* toString(const ZelURLAssetState& state) {
    if (state.isError())
        return "error";
    if (state.isValid())
        return "valid";
    if (state.isInvalid())
        return "invalid";
    // Also the remainder: neither error, valid nor invalid.
    return "refreshing";
}

const char* toString(ZelSeekSequenceState state) {
    switch (state) {
    case ZelSeekSequenceState::initialized:
        return "initialized";
    case ZelSeekSequenceState::started:
        return "started";
    case ZelSeekSequenceState::ended:
        return "ended";
    }
    return "?";
}

} // namespace zel
