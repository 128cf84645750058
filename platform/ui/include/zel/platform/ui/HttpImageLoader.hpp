#pragma once

#include "zel/platform/ui/ImageLoader.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zel::platform::ui {

/// Fetches http and https URLs through the shared HTTP loader and decodes them to pixels off
/// the main loop: PNG, JPEG, GIF (its first frame) and the other formats the system's image
/// loaders read, at scale 1. Other schemes, a status outside 200–299, a transport error, a
/// body past `maxBodyBytes`, bytes that are no image and images of more than `maxPixels`
/// pixels all leave the view empty. Decoded images are kept by URL, the most recently used up
/// to `cacheBytes` of pixels, and loads of a URL already on its way share one request.
class HttpImageLoader : public ImageLoader {
public:
    struct Limits {
        std::size_t maxBodyBytes = 10 * 1024 * 1024;
        std::size_t maxPixels = 4096 * 4096;
        std::size_t cacheBytes = 64 * 1024 * 1024;
    };

    HttpImageLoader();
    explicit HttpImageLoader(Limits limits);
    ~HttpImageLoader() override;

    void load(const std::shared_ptr<ImageView>& view, const std::optional<Url>& url,
              Completion completion = {}) override;

private:
    // Shared with the replies and decodes in flight, which may outlive the loader.
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zel::platform::ui
