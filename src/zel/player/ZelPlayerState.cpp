/*
 * Turns player states into short text, with the detail that tells two states of one kind apart in
 * parentheses. The overload for the whole state tries each alternative in turn and uses the enum
 * overload for the initializing step.
 */
#include "zel/ZelPlayerState.hpp"

namespace zel {

const char* toString(ZelPlayerInitializingState state) {
    switch (state) {
    case ZelPlayerInitializingState::readyToInitialize:
        return "readyToInitialize";
    case ZelPlayerInitializingState::loadingConfig:
        return "loadingConfig";
    case ZelPlayerInitializingState::configProvided:
        return "configProvided";
    case ZelPlayerInitializingState::requestingStreamUrl:
        return "requestingStreamUrl";
    case ZelPlayerInitializingState::streamUrlProvided:
        return "streamUrlProvided";
    case ZelPlayerInitializingState::initializingMediaSession:
        return "initializingMediaSession";
    }
    // Reached only for a value outside the enumerators; with no default case, compilers can warn
    // when a new enumerator is not handled.
    return "readyToInitialize";
}

std::string toString(const ZelPlayerState& state) {
    if (auto* i = state.asInitializing())
        return std::string("initializing(") + toString(i->state) + ")";
    if (state.isReadyToPlay())
        return "readyToPlay";
    if (state.isActiveMediaSession())
        return "activeMediaSession";
    if (auto* s = state.asSuspended())
        return std::string("suspended(") + (s->isMaster ? "master" : "notMaster") + ")";
    // Only the code is included: code 1101 gives "error(1101)".
    if (auto* e = state.asError())
        return "error(" + std::to_string(e->error.code()) + ")";
    return "unknown";
}

} // namespace zel
