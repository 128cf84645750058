#include "zel/ZelPlatformServices.hpp"

#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/ads/AdsLoader.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/platform/ui/Application.hpp"

#include <stdexcept>

namespace zel {

namespace {
// A pipeline that has not stopped by then is left to the process's end.
constexpr double kTeardownSeconds = 5.0;
} // namespace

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
    // Pipelines stop on threads of their own and post to the main loop until they have: they
    // finish while the loop and the backend are still there, then the windows go.
    std::shared_ptr<platform::av::MediaBackend> backend;
    try {
        backend = platform::av::MediaBackend::shared();
    } catch (const std::logic_error&) {
    }
    if (backend)
        backend->waitUntilTornDown(kTeardownSeconds);
    backend.reset();
    platform::ui::Application::shared().reset();
    // The reverse order: what was made last may still use the main loop as it goes.
    platform::cast::CastLibrary::setShared(nullptr);
    platform::ads::AdsBackend::setShared(nullptr);
    platform::av::MediaBackend::setShared(nullptr);
    platform::av::AudioSession::setShared(nullptr);
    platform::HttpLoader::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
}

} // namespace zel
