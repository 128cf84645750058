#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerObserver.hpp"
#include "zel/platform/ui/gtk/PlayerWidget.hpp"

#include <memory>

namespace zel::examples {

/// Ties a player's full screen to its widget's: the player's mode going full screen (its
/// control, `changePlayerMode`) opens the widget's full-screen window, and that window closing
/// by another hand (Escape, the window manager) puts the player back inline.
class PlayerWidgetLink : public ZelPlayerObserver {
public:
    /// Registers itself with `player` and `widget`; the widget must outlive the link's use.
    static std::shared_ptr<PlayerWidgetLink> connect(const std::shared_ptr<ZelPlayer>& player,
                                                     platform::ui::gtk::PlayerWidget& widget);

    void zelPlayerDidChangePlayerModeState(ZelPlayer& player, ZelPlayerModeState state) override;

private:
    PlayerWidgetLink(std::weak_ptr<ZelPlayer> player, platform::ui::gtk::PlayerWidget& widget)
        : player_(std::move(player)), widget_(widget) {}
    std::weak_ptr<ZelPlayer> player_;
    platform::ui::gtk::PlayerWidget& widget_;
};

} // namespace zel::examples
