#pragma once

#include "PlayerChannelView.hpp"
#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

#include <memory>
#include <vector>

namespace zel {

class ZelCastButton;
class ZelChromeCastConnection;

/// The output-channel chooser of the default control layer: an "AirPlay" and a "Chromecast"
/// tile side by side. The AirPlay tile brings up the system's route picker and turns blue
/// while the audio route goes to an AirPlay device; the Chromecast tile's icon is a cast
/// button that presents the modal cast dialog. Without casting started the Chromecast tile is
/// left out.
class ZelPlayerControlLayerOverlayExternalPlaybackChannels : public ZelPlayerControlLayerOverlay,
                                                             public PlayerChannelViewDelegate {
public:
    static std::shared_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels>
    create(ZelPlayerModeState state);
    ~ZelPlayerControlLayerOverlayExternalPlaybackChannels() override;

    /// Sizes the tiles for the mode.
    void playerModeDidChange(ZelPlayerModeState state);
    /// The audio route changed: the AirPlay tile follows it on the main loop.
    void handleRouteChange(const platform::Notification& notification);
    void didSelect(PlayerChannelView& playerChannelView) override;

    const std::shared_ptr<ZelChromeCastConnection>& chromecastConnection() const {
        return chromecastConnection_;
    }
    const std::shared_ptr<ZelCastButton>& chromecastButton() const { return chromecastButton_; }
    const std::shared_ptr<PlayerChannelView>& airPlayView() const { return airPlayView_; }
    const std::shared_ptr<PlayerChannelView>& chromeCastView() const { return chromeCastView_; }

    std::string typeName() const override {
        return "ZelPlayerControlLayerOverlayExternalPlaybackChannels";
    }

protected:
    friend class platform::ui::View;
    ZelPlayerControlLayerOverlayExternalPlaybackChannels();

private:
    using Constraints = std::vector<platform::ui::LayoutConstraintPtr>;
    void setUp(ZelPlayerModeState state);
    void setupChromecastButton();
    void setupAirPlayView();
    void setupChromeCastView();
    void setupConstraints(const std::shared_ptr<PlayerChannelView>& tile, double centerXMultiplier);
    void updateConstraints(ZelPlayerModeState state);
    void updateAirPlayState();
    void didSelectAirPlay();

    std::shared_ptr<ZelChromeCastConnection> chromecastConnection_;
    std::shared_ptr<ZelCastButton> chromecastButton_;
    std::shared_ptr<PlayerChannelView> airPlayView_;
    std::shared_ptr<PlayerChannelView> chromeCastView_;
    Constraints constraintsPhoneInline_;
    Constraints constraintsPhoneFullscreen_;
    Constraints constraintsPadInline_;
    Constraints constraintsPadFullscreen_;
    platform::ObserverHandle routeObserver_;
};

} // namespace zel
