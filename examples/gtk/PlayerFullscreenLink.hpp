#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerObserver.hpp"

#include <memory>

namespace zel::examples {

/// Ties a player's full screen to the full screen of what shows it on screen (a
/// `WindowHost` or a `PlayerWidget`): the player's mode going full screen (its control,
/// `changePlayerMode`) makes the surface full screen, and the surface leaving or entering full
/// screen by another hand (the window manager, Escape) changes the player's mode to match.
template <typename Surface> class PlayerFullscreenLink : public ZelPlayerObserver {
public:
    /// Registers itself with `player` and `surface`; the surface must outlive the link's use.
    static std::shared_ptr<PlayerFullscreenLink> connect(const std::shared_ptr<ZelPlayer>& player,
                                                         Surface& surface) {
        auto link =
            std::shared_ptr<PlayerFullscreenLink>(new PlayerFullscreenLink(player, surface));
        player->add(link);
        std::weak_ptr<PlayerFullscreenLink> weak = link;
        surface.onFullscreenChanged = [weak](bool fullscreen) {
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

    void zelPlayerDidChangePlayerModeState(ZelPlayer&, ZelPlayerModeState state) override {
        const bool fullscreen = state == ZelPlayerModeState::fullscreen;
        if (surface_.isFullscreen() != fullscreen)
            surface_.setFullscreen(fullscreen);
    }

private:
    PlayerFullscreenLink(std::weak_ptr<ZelPlayer> player, Surface& surface)
        : player_(std::move(player)), surface_(surface) {}
    std::weak_ptr<ZelPlayer> player_;
    Surface& surface_;
};

} // namespace zel::examples
