#pragma once

#include <functional>

namespace zel {

class ZelMediaSession;

/// Answers whether the player holding a session is the master player. The player registry
/// installs the answer; the session cannot ask the players itself without depending on them.
using ZelMasterStateAccess = std::function<bool(const ZelMediaSession&)>;

void setMasterStateAccess(ZelMasterStateAccess access);
/// False until an answer is installed: a session no player holds is never master.
bool accessMasterState(const ZelMediaSession& session);

} // namespace zel
