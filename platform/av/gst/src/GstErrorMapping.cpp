#include "GstErrorMapping.hpp"

#include <gst/gst.h>

namespace zel::platform::av {

namespace {
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
} // namespace

MediaError mediaErrorFromGst(const GError* error, const std::string& debug,
                             const std::string& sourceName) {
    MediaError result;
    result.description = error && error->message ? error->message : "Playback failed";
    result.technicalDetail =
        sourceName + ": " + result.description + (debug.empty() ? "" : " (" + debug + ")");
    if (!error) {
        result.code = MediaErrorCode::unknown;
        return result;
    }
    const bool fromSource =
        startsWith(sourceName, "souphttpsrc") || startsWith(sourceName, "source");
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            result.code = MediaErrorCode::contentIsNotAuthorized;
            break;
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
            result.code = MediaErrorCode::outOfMemory;
            break;
        default:
            result.code = MediaErrorCode::failedToLoadMediaData;
            break;
        }
    } else if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            result.code = MediaErrorCode::fileFormatNotRecognized;
            break;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            result.code = MediaErrorCode::decoderNotFound;
            break;
        case GST_STREAM_ERROR_DEMUX:
            result.code = MediaErrorCode::fileFailedToParse;
            break;
        case GST_STREAM_ERROR_FORMAT:
        case GST_STREAM_ERROR_WRONG_TYPE:
            result.code = MediaErrorCode::formatUnsupported;
            break;
        case GST_STREAM_ERROR_DECRYPT:
        case GST_STREAM_ERROR_DECRYPT_NOKEY:
            result.code = MediaErrorCode::contentIsProtected;
            break;
        case GST_STREAM_ERROR_DECODE:
            // The adaptive demuxers report an unreadable playlist as a decode error.
            result.code = startsWith(sourceName, "hlsdemux") || startsWith(sourceName, "dashdemux")
                              ? MediaErrorCode::failedToParse
                              : MediaErrorCode::decodeFailed;
            break;
        case GST_STREAM_ERROR_FAILED:
            // A source that fails its data flow lost its connection (refused, reset, closed).
            result.code = fromSource ? MediaErrorCode::failedToLoadMediaData
                                     : MediaErrorCode::noLongerPlayable;
            break;
        default:
            result.code = MediaErrorCode::unknown;
            break;
        }
    } else if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) {
        result.code = MediaErrorCode::decoderNotFound;
    } else {
        result.code = MediaErrorCode::unknown;
    }
    return result;
}

} // namespace zel::platform::av
