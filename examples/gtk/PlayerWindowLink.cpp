/*
 * Carries full-screen changes both ways between a player and its window host; each direction first
 * compares the two states, so a change that has already arrived is not sent back.
 */
#include "PlayerWindowLink.hpp"

namespace zel::examples {

std::shared_ptr<PlayerWindowLink>
PlayerWindowLink::connect(const std::shared_ptr<ZelPlayer>& player,
                          platform::ui::gtk::WindowHost& host) {
    auto link = std::shared_ptr<PlayerWindowLink>(new PlayerWindowLink(player, host));
    player->add(link);
    // The host's callback holds the link weakly, and the link its player, so it does nothing once
    // either is gone.
    std::weak_ptr<PlayerWindowLink> weak = link;
    host.onFullscreenChanged = [weak](bool fullscreen) {
        auto self = weak.lock();
        auto player = self ? self->player_.lock() : nullptr;
        if (!player)
            return;
        auto wanted = fullscreen ? ZelPlayerModeState::fullscreen : ZelPlayerModeState::inline_;
        if (player->currentPlayerMode() != wanted)
            player->changePlayerMode(wanted);
    };
    return link;
}

void PlayerWindowLink::zelPlayerDidChangePlayerModeState(ZelPlayer&, ZelPlayerModeState state) {
    bool fullscreen = state == ZelPlayerModeState::fullscreen;
    if (host_.isFullscreen() != fullscreen)
        host_.setFullscreen(fullscreen);
}

} // namespace zel::examples
