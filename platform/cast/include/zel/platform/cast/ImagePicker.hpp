#pragma once

#include "zel/platform/cast/MediaMetadata.hpp"

#include <optional>

namespace zel::platform::cast {

/// Where an image of the media is to be shown.
enum class ImagePickerImageType {
    background,
    miniController,
    expandedController,
    castDialog,
    custom,
};

struct ImageHints {
    ImagePickerImageType imageType = ImagePickerImageType::custom;
    /// Points; 0 by 0 for any size.
    double width = 0;
    double height = 0;
};

/// Chooses one of the media's images for a place in the interface.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual std::optional<WebImage> selectImage(const ImageHints& hints,
                                                const MediaMetadata& metadata) const = 0;
};

/// The library's own choice: the first image, whatever the hints.
class FirstImagePicker : public ImagePicker {
public:
    std::optional<WebImage> selectImage(const ImageHints& hints,
                                        const MediaMetadata& metadata) const override;
};

} // namespace zel::platform::cast
