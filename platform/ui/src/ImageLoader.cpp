/*
 * Holds the process-wide image loader behind a mutex. shared creates an HttpImageLoader when none
 * is set, which is also the case after setShared is given null; callers share ownership, so
 * replacing it leaves theirs alive.
 */
#include "zel/platform/ui/ImageLoader.hpp"

#include "zel/platform/ui/HttpImageLoader.hpp"

#include <mutex>

namespace zel::platform::ui {

namespace {
std::mutex sharedMutex;
std::shared_ptr<ImageLoader> sharedLoader;
} // namespace

ImageLoader::~ImageLoader() = default;

std::shared_ptr<ImageLoader> ImageLoader::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedLoader)
        sharedLoader = std::make_shared<HttpImageLoader>();
    return sharedLoader;
}

void ImageLoader::setShared(std::shared_ptr<ImageLoader> loader) {
    std::lock_guard lock(sharedMutex);
    sharedLoader = std::move(loader);
}

} // namespace zel::platform::ui
