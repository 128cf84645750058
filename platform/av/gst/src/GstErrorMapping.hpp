#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <optional>
#include <string>

typedef struct _GError GError;

namespace zel::platform::av {

/// What the download that failed was for. GStreamer names no URL in the adaptive demuxer's
/// errors; the element that failed and the error's own text tell the role.
enum class FailingRole {
    master,        // the item's URL, read by the pipeline's HTTP source
    mediaPlaylist, // a variant or rendition playlist, read by the demuxer
    segment,       // media data, read by the demuxer
    key,           // a decryption key, read by the demuxer
    other,         // decoding, sinks, anything not downloaded
};

FailingRole failingRole(const std::string& message, const std::string& debug,
                        const std::string& sourceName);

/// Maps a pipeline error to the most precise media error code: by the error's domain and
/// code, the role of the download that failed, and the HTTP status the demuxer attached
/// (when it did).
MediaError mediaErrorFromGst(const GError* error, const std::string& debug,
                             const std::string& sourceName,
                             std::optional<unsigned> httpStatus = std::nullopt);

} // namespace zel::platform::av
