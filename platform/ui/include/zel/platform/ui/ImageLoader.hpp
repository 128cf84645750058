#pragma once

#include "zel/platform/ui/Image.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace zel::platform {
class Url;
}

namespace zel::platform::ui {

class ImageView;

/// Fills image views from URLs. A load replaces what the view showed: the view is emptied at
/// once and shows the image when it arrives, unless a later load for the same view came first.
/// With no URL the view stays empty. Completions run on the main loop.
class ImageLoader {
public:
    /// The image, or null when none could be had.
    using Completion = std::function<void(ImagePtr)>;

    virtual ~ImageLoader();
    virtual void load(const std::shared_ptr<ImageView>& view, const std::optional<Url>& url,
                      Completion completion = {}) = 0;

    /// The process's loader: an HTTP one unless another was installed.
    static std::shared_ptr<ImageLoader> shared();
    /// Installs `loader`; null puts back the default on next use.
    static void setShared(std::shared_ptr<ImageLoader> loader);
};

} // namespace zel::platform::ui
