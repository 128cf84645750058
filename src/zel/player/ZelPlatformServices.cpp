#include "zel/ZelPlatformServices.hpp"

#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/ads/AdsLoader.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"

namespace zel {

void ZelPlatformServices::install(ZelPlatformServices services) {
    // The main loop goes in first: the other services may post to it as they start.
    platform::RunLoop::setMain(services.mainLoop ? std::move(services.mainLoop)
                                                 : platform::GLibRunLoop::create());
    platform::HttpLoader::setShared(services.httpLoader
                                        ? std::move(services.httpLoader)
                                        : std::make_shared<platform::CurlHttpLoader>());
    platform::av::AudioSession::setShared(
        services.mediaBackend ? services.mediaBackend->audioSession() : nullptr);
    platform::av::MediaBackend::setShared(std::move(services.mediaBackend));
    platform::ads::AdsBackend::setShared(services.adsBackend
                                             ? std::move(services.adsBackend)
                                             : platform::ads::makeDefaultAdsBackend());
    platform::cast::CastLibrary::setShared(std::move(services.castLibrary));
}

void ZelPlatformServices::uninstall() {
    // The reverse order: what was made last may still use the main loop as it goes.
    platform::cast::CastLibrary::setShared(nullptr);
    platform::ads::AdsBackend::setShared(nullptr);
    platform::av::MediaBackend::setShared(nullptr);
    platform::av::AudioSession::setShared(nullptr);
    platform::HttpLoader::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
}

} // namespace zel
