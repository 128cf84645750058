/*
 * Keeps one process-wide master check; an empty function answers false, where calling it would
 * throw. Installing another replaces it.
 */
#include "zel/session/ZelMasterRole.hpp"

namespace zel {

namespace {
ZelMasterStateAccess& installedAccess() {
    static ZelMasterStateAccess access;
    return access;
}
} // namespace

void setMasterStateAccess(ZelMasterStateAccess access) {
    installedAccess() = std::move(access);
}

bool accessMasterState(const ZelMediaSession& session) {
    const auto& access = installedAccess();
    return access && access(session);
}

} // namespace zel
