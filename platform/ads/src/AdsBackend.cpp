/*
 * Keeps the process-wide ads backend behind a mutex, so that threads may install and fetch it
 * concurrently. Callers receive their own shared pointer, so a backend still in use outlives its
 * replacement.
 */
#include "zel/platform/ads/AdsLoader.hpp"

#include <mutex>
#include <stdexcept>

namespace zel::platform::ads {

namespace {

std::mutex backendMutex;
std::shared_ptr<AdsBackend> installedBackend;

} // namespace

std::shared_ptr<AdsBackend> AdsBackend::shared() {
    std::lock_guard lock(backendMutex);
    if (!installedBackend)
        throw std::logic_error("no ads backend installed: see zel::ZelPlatformServices::install");
    return installedBackend;
}

void AdsBackend::setShared(std::shared_ptr<AdsBackend> backend) {
    std::lock_guard lock(backendMutex);
    installedBackend = std::move(backend);
}

} // namespace zel::platform::ads
