#include "zel/ZelPlayerBuilder.hpp"
#include "zel/core/threading/MainLoopCheck.hpp"

#include "zel/ZelPlayer.hpp"

namespace zel {

ZelPlayerBuilder& ZelPlayerBuilder::shared() {
    static ZelPlayerBuilder builder;
    return builder;
}

// The default control layer joins theme 0 with the control-layer work; until then an
// unregistered theme gets no control layer.
ZelPlayerBuilder::ZelPlayerBuilder()
    : controlOverlayFactory(std::make_shared<ZelPlayerControlOverlayFactory>()),
      streamUrlProviderFactory(std::make_shared<ZelStreamUrlProviderFactory>()),
      advertisementProviderFactory(std::make_shared<ZelAdvertisementProviderFactory>()),
      drmProviderFactory(std::make_shared<ZelDRMProviderFactory>()),
      analyticsFactory(std::make_shared<ZelAnalyticsFactory>()) {}

std::shared_ptr<ZelPlayer>
ZelPlayerBuilder::createInlinePlayer(std::shared_ptr<ZelPlayerConfigConvertible> config,
                                     const ZelPlayerModeSettingsInline& settings,
                                     std::shared_ptr<ZelPlayerRotation> rotation) {
    ZEL_ASSERT_MAIN_LOOP();
    return ZelPlayer::createInline(std::move(config), settings, std::move(rotation),
                                   {controlOverlayFactory, streamUrlProviderFactory,
                                    advertisementProviderFactory, drmProviderFactory,
                                    analyticsFactory});
}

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
