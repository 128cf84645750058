#pragma once

#include "zel/config/ZelFeature.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <memory>

namespace zel {

class ZelError;
class ZelErrorLayer;
class ZelFeatureLayer;
class ZelLoadingView;
class ZelPlayer;
class ZelPlayerConfig;
class ZelPlayerLayer;
class ZelPreviewLayer;

/// The host's hook for replacing built-in layers. Every answer defaults to a new built-in
/// layer, so a host overrides only what it replaces; an empty answer shows no layer of that
/// kind. The player fills the layer it gets and stacks it.
class ZelPlayerCustomLayerDelegate {
public:
    virtual ~ZelPlayerCustomLayerDelegate() = default;

    /// Default: a new `ZelDefaultErrorLayer`.
    virtual std::shared_ptr<ZelErrorLayer> errorLayer(ZelPlayer& player, const ZelError& error);
    /// Default: a new `ZelDefaultPreviewLayer`.
    virtual std::shared_ptr<ZelPreviewLayer>
    previewOverlay(ZelPlayer& player, const std::shared_ptr<ZelPlayerConfig>& config);
    /// Default: a new `ZelLoadingViewDefault`.
    virtual std::shared_ptr<ZelLoadingView> loadingLayer(ZelPlayer& player);
    /// Default: a new `ZelPlayerExternalPlaybackLayer`.
    virtual std::shared_ptr<ZelPlayerLayer>
    externalPlaybackLayer(ZelPlayer& player, ZelMediaSessionOutputChannel channel);
    /// Default: a new `ZelFeatureLayerDefault`.
    virtual std::shared_ptr<ZelFeatureLayer> featureAccessLayer(ZelPlayer& player,
                                                                ZelFeatureType requestedFeature);
};

} // namespace zel
