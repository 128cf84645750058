/*
 * Keeps the one media backend of the process behind a mutex; setShared has to run before shared(),
 * which throws rather than return null.
 */
#include "zel/platform/av/MediaBackend.hpp"

#include <mutex>
#include <stdexcept>

namespace zel::platform::av {

namespace {
std::mutex sharedMutex;
std::shared_ptr<MediaBackend> sharedBackend;
} // namespace

std::shared_ptr<MediaBackend> MediaBackend::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedBackend)
        throw std::logic_error("no media backend installed: see zel::ZelPlatformServices::install");
    return sharedBackend;
}

void MediaBackend::setShared(std::shared_ptr<MediaBackend> backend) {
    std::lock_guard lock(sharedMutex);
    // Null removes the backend, and shared() throws again.
    sharedBackend = std::move(backend);
}

} // namespace zel::platform::av
