/*
 * Turns a GStreamer error into the player's own MediaError. The failing element's name and the
 * error's texts first give a role, which says what was being fetched. Playlists, segments and keys
 * then get their code by role, while everything else is judged by the error's domain and code. An
 * HTTP status of 401 or 403 overrides that choice for every role but `other`. The functions keep
 * no state between calls.
 */
#include "GstErrorMapping.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <cctype>

namespace zel::platform::av {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Only `text` is lowered, so `part` has to be given in lower case: "Playlist" as `part` would
// never match.
bool contains(const std::string& text, const char* part) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(part) != std::string::npos;
}

bool isHttpSource(const std::string& sourceName) {
    return startsWith(sourceName, "souphttpsrc") || startsWith(sourceName, "source");
}

bool isAdaptiveDemuxer(const std::string& sourceName) {
    return startsWith(sourceName, "hlsdemux") || startsWith(sourceName, "dashdemux");
}

// No status at all counts as not refused, so callers can pass on whatever they have.
bool refused(std::optional<unsigned> status) {
    return status && (*status == 401 || *status == 403);
}

std::int64_t codeForDownload(FailingRole role, const GError& error,
                             std::optional<unsigned> status) {
    // Tested before the role, so a key request answered with 403 gives contentIsNotAuthorized and
    // not the contentIsProtected of other key failures.
    if (refused(status) ||
        (error.domain == GST_RESOURCE_ERROR && error.code == GST_RESOURCE_ERROR_NOT_AUTHORIZED))
        return MediaErrorCode::contentIsNotAuthorized;
    // Stream errors that mean data arrived but made no sense. A resource error never counts, so a
    // failed download stays failedToLoadMediaData.
    const bool unreadable =
        error.domain == GST_STREAM_ERROR &&
        (error.code == GST_STREAM_ERROR_DECODE || error.code == GST_STREAM_ERROR_WRONG_TYPE ||
         error.code == GST_STREAM_ERROR_FORMAT || error.code == GST_STREAM_ERROR_DEMUX ||
         error.code == GST_STREAM_ERROR_TYPE_NOT_FOUND || error.code == GST_STREAM_ERROR_FAILED);
    switch (role) {
    case FailingRole::mediaPlaylist:
        return unreadable ? MediaErrorCode::failedToParse : MediaErrorCode::failedToLoadMediaData;
    case FailingRole::segment:
        // This code is also part of `unreadable`, so it must be picked out first or it would end
        // as fileFailedToParse.
        if (error.domain == GST_STREAM_ERROR && error.code == GST_STREAM_ERROR_TYPE_NOT_FOUND)
            return MediaErrorCode::fileFormatNotRecognized;
        return unreadable ? MediaErrorCode::fileFailedToParse
                          : MediaErrorCode::failedToLoadMediaData;
    case FailingRole::key:
        return MediaErrorCode::contentIsProtected;
    case FailingRole::master:
    case FailingRole::other:
        break;
    }
    return MediaErrorCode::failedToLoadMediaData;
}

std::int64_t codeByDomain(const GError& error, const std::string& sourceName) {
    // Code numbers are only unique within their domain, so the domain is compared before any code.
    if (error.domain == GST_RESOURCE_ERROR) {
        switch (error.code) {
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return MediaErrorCode::contentIsNotAuthorized;
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
            return MediaErrorCode::outOfMemory;
        default:
            return MediaErrorCode::failedToLoadMediaData;
        }
    }
    if (error.domain == GST_STREAM_ERROR) {
        switch (error.code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            return MediaErrorCode::fileFormatNotRecognized;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return MediaErrorCode::decoderNotFound;
        case GST_STREAM_ERROR_DEMUX:
            return MediaErrorCode::fileFailedToParse;
        case GST_STREAM_ERROR_FORMAT:
        case GST_STREAM_ERROR_WRONG_TYPE:
            return MediaErrorCode::formatUnsupported;
        case GST_STREAM_ERROR_DECRYPT:
        case GST_STREAM_ERROR_DECRYPT_NOKEY:
            return MediaErrorCode::contentIsProtected;
        case GST_STREAM_ERROR_DECODE:
            // The adaptive demuxers report an unreadable playlist as a decode error.
            return isAdaptiveDemuxer(sourceName) ? MediaErrorCode::failedToParse
                                                 : MediaErrorCode::decodeFailed;
        // For example, this error from "souphttpsrc0" gives failedToLoadMediaData, and from a
        // decoder noLongerPlayable.
        case GST_STREAM_ERROR_FAILED:
            // A source that fails its data flow lost its connection (refused, reset, closed).
            return isHttpSource(sourceName) ? MediaErrorCode::failedToLoadMediaData
                                            : MediaErrorCode::noLongerPlayable;
        default:
            return MediaErrorCode::unknown;
        }
    }
    if (error.domain == GST_CORE_ERROR && error.code == GST_CORE_ERROR_MISSING_PLUGIN)
        return MediaErrorCode::decoderNotFound;
    return MediaErrorCode::unknown;
}

} // namespace

// The source name decides first: an HTTP source is `master` whatever its texts say, and only an
// adaptive demuxer has its texts searched. The order of the searches matters where several words
// occur: "Failed to download key" with "playlist" in the debug text is a key failure, because keys
// are tested first.
FailingRole failingRole(const std::string& message, const std::string& debug,
                        const std::string& sourceName) {
    if (isHttpSource(sourceName))
        return FailingRole::master;
    if (!isAdaptiveDemuxer(sourceName))
        return FailingRole::other;
    // hlsdemux2 1.22's own texts ("Couldn't retrieve key for decryption", "Failed to download
    // key ...", "Couldn't download the playlist", "Could not fetch media playlist",
    // "Couldn't parse playlist", "Couldn't download fragments"); its stream errors carry the
    // failing function in the debug text.
    if (contains(message, "key") || contains(message, "decrypt"))
        return FailingRole::key;
    if (contains(message, "playlist") || contains(message, "manifest") ||
        contains(debug, "process_manifest") || contains(debug, "playlist"))
        return FailingRole::mediaPlaylist;
    if (contains(message, "fragment") || contains(debug, "fragment") ||
        contains(debug, "parse_buffer"))
        return FailingRole::segment;
    return FailingRole::other;
}

// `error` may be null, which gives the code `unknown` and a stock description. For source
// "hlsdemux2-0", message "Couldn't download fragments", debug "x" and status 404, the detail reads
// "hlsdemux2-0: Couldn't download fragments (x) [HTTP 404]" and the role is `segment`.
MediaError mediaErrorFromGst(const GError* error, const std::string& debug,
                             const std::string& sourceName, std::optional<unsigned> httpStatus) {
    MediaError result;
    result.description = error && error->message ? error->message : "Playback failed";
    result.technicalDetail =
        sourceName + ": " + result.description + (debug.empty() ? "" : " (" + debug + ")");
    if (httpStatus && *httpStatus != 0)
        result.technicalDetail += " [HTTP " + std::to_string(*httpStatus) + "]";
    // Must come before the role is used, as both code functions take the error by reference.
    if (!error) {
        result.code = MediaErrorCode::unknown;
        return result;
    }
    const auto role = failingRole(result.description, debug, sourceName);
    switch (role) {
    case FailingRole::mediaPlaylist:
    case FailingRole::segment:
    case FailingRole::key:
        result.code = codeForDownload(role, *error, httpStatus);
        break;
    case FailingRole::master:
    case FailingRole::other:
        result.code = codeByDomain(*error, sourceName);
        // codeByDomain does not see the HTTP status, so a refusal is applied afterwards: a 403 on
        // the master playlist that arrives as a general resource error still becomes
        // contentIsNotAuthorized.
        if (role == FailingRole::master && refused(httpStatus))
            result.code = MediaErrorCode::contentIsNotAuthorized;
        break;
    }
    return result;
}

} // namespace zel::platform::av
