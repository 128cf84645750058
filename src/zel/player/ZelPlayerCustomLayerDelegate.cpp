/*
 * Supplies the built-in layer for each request a delegate can answer, creating it through the
 * layer's own factory and ignoring the player and the other arguments. Nothing is cached here, and
 * the result is handed straight to the caller.
 */
#include "zel/ZelPlayerCustomLayerDelegate.hpp"

#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"
#include "zel/features/ZelFeatureLayerDefault.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelDefaultPreviewLayer.hpp"

namespace zel {

std::shared_ptr<ZelErrorLayer> ZelPlayerCustomLayerDelegate::errorLayer(ZelPlayer&,
                                                                        const ZelError&) {
    return ZelDefaultErrorLayer::create();
}

std::shared_ptr<ZelPreviewLayer>
ZelPlayerCustomLayerDelegate::previewOverlay(ZelPlayer&, const std::shared_ptr<ZelPlayerConfig>&) {
    return ZelDefaultPreviewLayer::create();
}

std::shared_ptr<ZelLoadingView> ZelPlayerCustomLayerDelegate::loadingLayer(ZelPlayer&) {
    return ZelLoadingViewDefault::create();
}

// The channel can be ignored because the player sets it afterwards on a built-in layer. This is
// also the layer the player creates when it has no delegate.
std::shared_ptr<ZelPlayerLayer>
ZelPlayerCustomLayerDelegate::externalPlaybackLayer(ZelPlayer&, ZelMediaSessionOutputChannel) {
    return ZelPlayerExternalPlaybackLayer::create();
}

std::shared_ptr<ZelFeatureLayer> ZelPlayerCustomLayerDelegate::featureAccessLayer(ZelPlayer&,
                                                                                  ZelFeatureType) {
    return ZelFeatureLayerDefault::create();
}

} // namespace zel
