#pragma once

#include "zel/config/ZelFeature.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"

#include <memory>

namespace zel {

class ZelMediaSession;
class ZelPlayerConfig;
class ZelPlayerControlBinding;

/// What a control layer and its parts (seek handler, overlays) need of their player: the media
/// session with its commands, stream data and signals, the mode and its changes, the layer
/// stack, the configuration, the binding the layer was made with and the feature check. The
/// player hands its control layer one of these rather than itself, so that control layers can
/// be written, and tested, without a player. Every call answers "none" (or does nothing) once
/// the player is gone or released.
class ZelControlLayerPlayerAccess : public ZelControlBindingPlayerAccess {
public:
    /// The active media session; none before the first one, between sessions and once released.
    virtual std::shared_ptr<ZelMediaSession> mediaSession() const = 0;
    /// The loaded configuration; none before it loaded.
    virtual std::shared_ptr<ZelPlayerConfig> config() const = 0;
    /// The binding the player made its control layer with.
    virtual std::shared_ptr<ZelPlayerControlBinding> controlBinding() const = 0;
    /// Seconds from the playhead, negative goes back, straight to the selected channel.
    virtual void seekBy(double seconds) = 0;
    /// True without a configuration; otherwise the configuration's feature access decides (a
    /// refusal runs its access-denied hook).
    virtual bool requestAccess(ZelFeatureType feature) const = 0;
};

} // namespace zel
