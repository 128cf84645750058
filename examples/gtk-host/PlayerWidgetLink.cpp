/*
 * Carries full screen changes both ways between a player and a GTK widget, acting only where the
 * two sides differ.
 */
#include "PlayerWidgetLink.hpp"

namespace zel::examples {

std::shared_ptr<PlayerWidgetLink>
PlayerWidgetLink::connect(const std::shared_ptr<ZelPlayer>& player,
                          platform::ui::gtk::PlayerWidget& widget) {
    auto link = std::shared_ptr<PlayerWidgetLink>(new PlayerWidgetLink(player, widget));
    player->add(link);
    // A strong capture would let the widget's callback keep the link alive; with a weak one, it
    // does nothing once link or player is gone.
    std::weak_ptr<PlayerWidgetLink> weak = link;
    widget.onFullscreenChanged = [weak](bool fullscreen) {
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

void PlayerWidgetLink::zelPlayerDidChangePlayerModeState(ZelPlayer&, ZelPlayerModeState state) {
    bool fullscreen = state == ZelPlayerModeState::fullscreen;
    // Without this comparison, a change that began in the widget would be sent back to it.
    if (widget_.isFullscreen() != fullscreen)
        widget_.setFullscreen(fullscreen);
}

} // namespace zel::examples
