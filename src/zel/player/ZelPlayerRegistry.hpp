#pragma once

#include <memory>
#include <vector>

namespace zel {

class ZelPlayer;
class ZelMediaSession;

/// The process-wide list of live players, held until each is released, and the master rule:
/// a player registered into an empty list becomes master, a new master clears every other
/// player's flag, and a released master's role is not handed on. Main loop only.
class ZelPlayerRegistry {
public:
    static ZelPlayerRegistry& sharedInstance();

    void registerPlayer(const std::shared_ptr<ZelPlayer>& player);
    void unregisterPlayer(const ZelPlayer& player);
    void newMaster(const ZelPlayer& player);

    /// The first registered player whose flag is set.
    std::shared_ptr<ZelPlayer> masterPlayer() const;
    /// The master flag of the first registered player holding `session`; false when none does.
    bool accessMasterState(const ZelMediaSession& session) const;

    std::size_t count() const { return players_.size(); }

private:
    std::vector<std::shared_ptr<ZelPlayer>> players_;
};

} // namespace zel
