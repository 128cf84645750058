#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerObserver.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <memory>

namespace zel::examples {

/// Ties a player's full screen to its window's: the player's mode going full screen (its
/// control, `changePlayerMode`) makes the window full screen, and the window leaving or
/// entering full screen by the window manager's hand changes the player's mode to match.
class PlayerWindowLink : public ZelPlayerObserver {
public:
    /// Registers itself with `player` and `host`; the host must outlive the link's use.
    static std::shared_ptr<PlayerWindowLink> connect(const std::shared_ptr<ZelPlayer>& player,
                                                     platform::ui::gtk::WindowHost& host);

    void zelPlayerDidChangePlayerModeState(ZelPlayer& player, ZelPlayerModeState state) override;

private:
    PlayerWindowLink(std::weak_ptr<ZelPlayer> player, platform::ui::gtk::WindowHost& host)
        : player_(std::move(player)), host_(host) {}
    std::weak_ptr<ZelPlayer> player_;
    platform::ui::gtk::WindowHost& host_;
};

} // namespace zel::examples
