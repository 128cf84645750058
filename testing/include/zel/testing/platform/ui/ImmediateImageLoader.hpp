#pragma once

#include "zel/platform/ui/ImageLoader.hpp"

#include <map>
#include <string>
#include <vector>

namespace zel::platform::ui {

/// The test loader: answers at once from the images a test gave it, and records each load.
class ImmediateImageLoader : public ImageLoader {
public:
    void load(const std::shared_ptr<ImageView>& view, const std::optional<Url>& url,
              Completion completion = {}) override;

    /// The image served for `url` (its absolute text).
    void setImage(const std::string& url, ImagePtr image);
    /// Served for URLs without an image of their own; null by default.
    ImagePtr fallbackImage;
    /// The URL of each load in order; an empty text for a load without URL.
    const std::vector<std::string>& requests() const { return requests_; }

private:
    std::map<std::string, ImagePtr> images_;
    std::vector<std::string> requests_;
};

} // namespace zel::platform::ui
