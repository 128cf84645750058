#pragma once

#include "zel/platform/ui/ImageLoader.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace zel::platform::ui {

/// Fetches http and https URLs through the shared HTTP loader; other schemes leave the view
/// empty. The image keeps the pixel size read from the PNG, JPEG or GIF header (at scale 1);
/// a body in none of those formats, a status outside 200–299 or a transport error give none.
class HttpImageLoader : public ImageLoader {
public:
    void load(const std::shared_ptr<ImageView>& view, const std::optional<Url>& url,
              Completion completion = {}) override;

    /// The pixel size stored in an image file's header; nullopt when it is not one we read.
    static std::optional<Size> decodedSize(const std::vector<std::uint8_t>& bytes);

private:
    // The latest load of each view; an older reply that arrives later is dropped. Shared with
    // the replies in flight, which may outlive the loader.
    struct Latest {
        std::map<std::weak_ptr<ImageView>, std::uint64_t, std::owner_less<std::weak_ptr<ImageView>>>
            serials;
        std::uint64_t next = 0;
    };
    std::shared_ptr<Latest> latest_ = std::make_shared<Latest>();
};

} // namespace zel::platform::ui
