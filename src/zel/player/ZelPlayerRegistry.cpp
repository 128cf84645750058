/*
 * Keeps the players in registration order and answers master questions by scanning their flags, so
 * the role itself lives in the players and not in the registry.
 */
#include "zel/player/ZelPlayerRegistry.hpp"

#include "zel/ZelPlayer.hpp"
#include "zel/session/ZelMasterRole.hpp"

#include <algorithm>

namespace zel {

ZelPlayerRegistry& ZelPlayerRegistry::sharedInstance() {
    // The initializer runs once, on first use. The callback may call `sharedInstance` only because
    // it runs later; calling it during this initialization would re-enter the static.
    static ZelPlayerRegistry registry = [] {
        // Sessions learn whether their player is master through this answer.
        setMasterStateAccess([](const ZelMediaSession& session) {
            return sharedInstance().accessMasterState(session);
        });
        return ZelPlayerRegistry();
    }();
    return registry;
}

void ZelPlayerRegistry::registerPlayer(const std::shared_ptr<ZelPlayer>& player) {
    // Emptiness is tested before the player is added, otherwise no player would become master. A
    // second player gets false even if the first has lost its flag.
    player->setIsMaster(players_.empty());
    players_.push_back(player);
}

void ZelPlayerRegistry::unregisterPlayer(const ZelPlayer& player) {
    std::erase_if(players_, [&](const auto& p) { return p.get() == &player; });
}

// The new master's own flag is not set here.
void ZelPlayerRegistry::newMaster(const ZelPlayer& player) {
    // A copy: clearing a flag notifies the player's mode, which may touch the registry.
    auto players = players_;
    for (const auto& other : players)
        if (other.get() != &player)
            other->setIsMaster(false);
}

std::shared_ptr<ZelPlayer> ZelPlayerRegistry::masterPlayer() const {
    for (const auto& player : players_)
        if (player->isMaster())
            return player;
    return nullptr;
}

bool ZelPlayerRegistry::accessMasterState(const ZelMediaSession& session) const {
    for (const auto& player : players_)
        if (player->mediaSession().get() == &session)
            return player->isMaster();
    return false;
}

} // namespace zel
