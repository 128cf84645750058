/*
 * Answers image loads from a table of prepared images before load returns, and logs each request
 * for a test to read.
 */
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include "zel/platform/Url.hpp"
#include "zel/platform/ui/ImageView.hpp"

namespace zel::platform::ui {

void ImmediateImageLoader::load(const std::shared_ptr<ImageView>& view,
                                const std::optional<Url>& url, Completion completion) {
    // A load without a URL is logged as an empty string, so the log keeps one entry per call.
    requests_.push_back(url ? url->absoluteString() : std::string{});
    ImagePtr image;
    if (url) {
        auto found = images_.find(url->absoluteString());
        // An unregistered URL gets fallbackImage; without a URL the image stays null.
        image = found != images_.end() ? found->second : fallbackImage;
    }
    if (view)
        view->setImage(image);
    if (completion)
        completion(image);
}

void ImmediateImageLoader::setImage(const std::string& url, ImagePtr image) {
    images_[url] = std::move(image);
}

} // namespace zel::platform::ui
