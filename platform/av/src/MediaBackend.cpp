#include "zel/platform/av/MediaBackend.hpp"

#include "zel/platform/av/GstMediaBackend.hpp"

#include <mutex>

namespace zel::platform::av {

namespace {
std::mutex sharedMutex;
std::shared_ptr<MediaBackend> sharedBackend;
} // namespace

std::shared_ptr<MediaBackend> MediaBackend::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedBackend)
        sharedBackend = GstMediaBackend::create();
    return sharedBackend;
}

void MediaBackend::setShared(std::shared_ptr<MediaBackend> backend) {
    std::lock_guard lock(sharedMutex);
    sharedBackend = std::move(backend);
}

} // namespace zel::platform::av
