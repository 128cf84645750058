/*
 * Hands out players and collects the types of pluggable parts the host brings. Hosts go through
 * shared(), as the constructor is private; the add templates pass a type straight to the matching
 * registry, and the two create calls make a player for the inline or the presentation mode. The
 * registry headers are included in full because the templates call into them from here, while the
 * player and its configuration are only named and need no more than a forward declaration.
 */
#pragma once

#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/controls/ZelPlayerControlOverlayFactory.hpp"
#include "zel/modes/ZelPlayerModeSettings.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"

#include <cstdint>
#include <memory>

namespace zel {

class ZelPlayer;
class ZelPlayerConfigConvertible;
class ZelPlayerRotation;

namespace platform::ui {
class ViewController;
}

/// The only way a host obtains players. It owns the five registries of pluggable parts that
/// all its players and their media sessions share: a type added at any time reaches the next
/// session of every player.
class ZelPlayerBuilder {
public:
    static ZelPlayerBuilder& shared();

    std::shared_ptr<ZelPlayer>
    createInlinePlayer(std::shared_ptr<ZelPlayerConfigConvertible> config,
                       const ZelPlayerModeSettingsInline& settings,
                       std::shared_ptr<ZelPlayerRotation> rotation);
    std::shared_ptr<ZelPlayer>
    createPresentationPlayer(std::shared_ptr<ZelPlayerConfigConvertible> config,
                             std::shared_ptr<platform::ui::ViewController> presenter,
                             const ZelPlayerModeSettingsPresentation& settings,
                             std::shared_ptr<ZelPlayerRotation> rotation);

    // T cannot be deduced from the argument, so the caller names it:
    // addControlOverlay<ZelPlayerControlLayer_Trial>(3) passes that layer type to the control
    // overlay registry with theme 3.
    template <class T> void addControlOverlay(std::int64_t theme) {
        controlOverlayFactory->add<T>(theme);
    }
    template <class T> void addStreamUrlProvider() { streamUrlProviderFactory->add<T>(); }
    template <class T> void addAdvertisementProvider() { advertisementProviderFactory->add<T>(); }
    template <class T> void addDrmProvider() { drmProviderFactory->add<T>(); }
    template <class T> void addAnalytics() { analyticsFactory->add<T>(); }

    // The pointers are const, so no registry can be swapped for another after construction; the
    // registries behind them stay changeable, which the add templates rely on.
    const std::shared_ptr<ZelPlayerControlOverlayFactory> controlOverlayFactory;
    const std::shared_ptr<ZelStreamUrlProviderFactory> streamUrlProviderFactory;
    const std::shared_ptr<ZelAdvertisementProviderFactory> advertisementProviderFactory;
    const std::shared_ptr<ZelDRMProviderFactory> drmProviderFactory;
    const std::shared_ptr<ZelAnalyticsFactory> analyticsFactory;

private:
    ZelPlayerBuilder();
};

} // namespace zel
