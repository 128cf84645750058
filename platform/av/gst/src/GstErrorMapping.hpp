#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <string>

typedef struct _GError GError;

namespace zel::platform::av {

/// Maps a pipeline error to a media error code. GStreamer's codes are coarse (a refused
/// connection and a reset one look the same), so the element that failed refines them.
MediaError mediaErrorFromGst(const GError* error, const std::string& debug,
                             const std::string& sourceName);

} // namespace zel::platform::av
