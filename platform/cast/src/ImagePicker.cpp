/*
 * Picks the first image listed in the metadata, ignoring the hints, or none if there are no
 * images.
 */
#include "zel/platform/cast/ImagePicker.hpp"

namespace zel::platform::cast {

std::optional<WebImage> FirstImagePicker::selectImage(const ImageHints&,
                                                      const MediaMetadata& metadata) const {
    if (metadata.images().empty())
        return std::nullopt;
    return metadata.images().front();
}

} // namespace zel::platform::cast
