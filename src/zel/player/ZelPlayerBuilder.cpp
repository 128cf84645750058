/*
 * Holds the factories that players draw their control layers, stream addresses, advertisements,
 * DRM and analytics from, and creates players with them. Providers are registered on the one
 * shared builder, and both create functions pass its factories on to ZelPlayer.
 */
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/core/threading/MainLoopCheck.hpp"

#include "zel/ZelPlayer.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"

namespace zel {

ZelPlayerBuilder& ZelPlayerBuilder::shared() {
    // Built on the first call; the language guarantees that this happens once, even with several
    // threads.
    static ZelPlayerBuilder builder;
    return builder;
}

namespace {

std::shared_ptr<ZelPlayerControlLayer>
makeDefaultControlLayer(std::shared_ptr<ZelPlayerControlBinding> binding) {
    return ZelPlayerControlLayerDefault::create(std::move(binding));
}

} // namespace

// The built-in control layer is theme 0 and what every unregistered theme gets.
ZelPlayerBuilder::ZelPlayerBuilder()
    : controlOverlayFactory(
          std::make_shared<ZelPlayerControlOverlayFactory>(&makeDefaultControlLayer)),
      streamUrlProviderFactory(std::make_shared<ZelStreamUrlProviderFactory>()),
      advertisementProviderFactory(std::make_shared<ZelAdvertisementProviderFactory>()),
      drmProviderFactory(std::make_shared<ZelDRMProviderFactory>()),
      analyticsFactory(std::make_shared<ZelAnalyticsFactory>()) {
    // Registers 0 explicitly, besides the fallback given to the constructor; it is also the number
    // the player passes when a configuration names no theme.
    controlOverlayFactory->add(&makeDefaultControlLayer, 0);
}

std::shared_ptr<ZelPlayer>
ZelPlayerBuilder::createInlinePlayer(std::shared_ptr<ZelPlayerConfigConvertible> config,
                                     const ZelPlayerModeSettingsInline& settings,
                                     std::shared_ptr<ZelPlayerRotation> rotation) {
    ZEL_ASSERT_MAIN_LOOP();
    // The factories go over as shared pointers, so a provider added to one of them later is also
    // seen by players that already exist.
    return ZelPlayer::createInline(std::move(config), settings, std::move(rotation),
                                   {controlOverlayFactory, streamUrlProviderFactory,
                                    advertisementProviderFactory, drmProviderFactory,
                                    analyticsFactory});
}

// The rotation argument is unnamed and ignored: a presented player gets no rotation object.
std::shared_ptr<ZelPlayer>
ZelPlayerBuilder::createPresentationPlayer(std::shared_ptr<ZelPlayerConfigConvertible> config,
                                           std::shared_ptr<platform::ui::ViewController> presenter,
                                           const ZelPlayerModeSettingsPresentation& settings,
                                           std::shared_ptr<ZelPlayerRotation>) {
    ZEL_ASSERT_MAIN_LOOP();
    return ZelPlayer::createPresentation(std::move(config), std::move(presenter), settings,
                                         {controlOverlayFactory, streamUrlProviderFactory,
                                          advertisementProviderFactory, drmProviderFactory,
                                          analyticsFactory});
}

} // namespace zel
