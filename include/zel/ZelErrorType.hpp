/*
 * Gives each failure one fixed 64-bit number that the rest of the component can store, show and
 * look up. The number of a kind is what ZelError::code() returns, and its decimal text is the key
 * of the default message in the strings table, so changing a value changes both the public code
 * and the text found. Going from kind to number is a plain cast and cannot fail; going back from a
 * number is a lookup that may yield none, so callers must handle the empty case.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zel {

/// The kind of a failure; the raw value is the public error code. By hundreds: 1xx
/// configuration, 2xx stream access, 3xx CDN token step, 5xx heartbeat, 10xx media session,
/// 11xx stream-URL provider, 12xx casting.
enum class ZelErrorType : std::int64_t {
    // Values are written out so that inserting or moving a case cannot renumber the ones after it.
    configLoadError = 100,
    configError = 101,
    streamAccessLoadError = 200,
    streamNotAllowedOnMultipleDevices = 201,
    streamNotAllowedOnMobile = 202,
    streamAccessError = 203,
    streamAccessResourceNotFound = 204,
    streamAccessMethodNotAllowed = 205,
    streamAccessApplicationError = 206,
    streamAccessBadRequest = 207,
    streamAccessStreamNotAvailable = 208,
    // For example, error(streamAccessGeoBlock) looks up "209" and "209_TECHNICAL"; a service's own
    // code goes into internalCode, and code() stays 209.
    streamAccessGeoBlock = 209,
    streamAccessStreamNotFound = 210,
    streamAccessConfigInputError = 220,
    akamaiStreamAccessStreamDataLoadError = 300,
    akamaiStreamAccessGeoBlockError = 301,
    akamaiStreamAccessTokenNotValidError = 302,
    akamaiStreamAccessStreamNotAvailableError = 303,
    akamaiStreamAccessTokenExpiredError = 304,
    // The explicit value keeps 305 unassigned: without it this case would follow 304 and take that
    // number.
    akamaiStreamAccessStreamRemovedError = 306,
    akamaiStreamAccessStreamDataError = 307,
    heartbeatInitError = 500,
    heartbeatValidationError = 501,
    heartbeatInvalidInitUrl = 502,
    heartbeatInvalidValidationUrl = 503,
    heartbeatExternalSessionTokenError = 504,
    mediaSessionFailedToPreloadAsset = 1000,
    mediaSessionNoLongerPlayable = 1001,
    mediaSessionFailedToParse = 1002,
    mediaSessionAirPlayControllerRequiresInternet = 1003,
    mediaSessionAriPlayReceiverRequiresInternet = 1004,
    mediaSessionApplicationIsNotAuthorized = 1005,
    mediaSessionCompositionTrackSegmentsNotContiguous = 1006,
    mediaSessionContentIsNotAuthorized = 1007,
    mediaSessionContentIsProtected = 1008,
    mediaSessionDecodeFailed = 1009,
    mediaSessionDecoderNotFound = 1010,
    mediaSessionDecoderTemporarilyUnavailable = 1011,
    mediaSessionDeviceLockedForConfigurationByAnotherProcess = 1012,
    mediaSessionEncoderNotFound = 1013,
    mediaSessionEncoderTemporarilyUnavailable = 1014,
    mediaSessionExternalPlaybackNotSupportedForAsset = 1015,
    mediaSessionFailedToLoadMediaData = 1016,
    mediaSessionFileFailedToParse = 1017,
    mediaSessionFileFormatNotRecognized = 1018,
    mediaSessionFileTypeDoesNotSupportSampleReferences = 1019,
    mediaSessionFormatUnsupported = 1020,
    mediaSessionIncompatibleAsset = 1021,
    mediaSessionInvalidCompositionTrackSegmentDuration = 1022,
    mediaSessionInvalidCompositionTrackSegmentSourceDuration = 1023,
    mediaSessionInvalidCompositionTrackSegmentSourceStartTime = 1024,
    mediaSessionInvalidOutputURLPathExtension = 1025,
    mediaSessionInvalidSourceMedia = 1026,
    mediaSessionInvalidVideoComposition = 1027,
    mediaSessionMalformedDepth = 1028,
    mediaSessionMediaServicesWereReset = 1029,
    mediaSessionNoImageAtTime = 1030,
    mediaSessionNoCompatibleAlternatesForExternalDisplay = 1031,
    mediaSessionNoSourceTrack = 1032,
    mediaSessionOutOfMemory = 1033,
    mediaSessionReferenceForbiddenByReferencePolicy = 1034,
    mediaSessionServerIncorrectlyConfigured = 1035,
    mediaSessionUndecodableMediaData = 1036,
    mediaSessionUnsupportedOutputSettings = 1037,
    mediaSessionVideoCompositorFailed = 1038,
    mediaSessionFailedToLoadPlayerItem = 1039,
    // Left to count on from 1039, this would become 1040, a code that is meant to convert to no
    // kind.
    mediaSessionUnknown = 1050,
    streamUrlProviderUnexpectedInputType = 1100,
    streamUrlProviderErrorProvidingStreamUrl = 1101,
    chromecastError = 1200,
    chromecastErrorCreateSession = 1201,
    // Last in declaration order, and so the last element of allZelErrorTypes(); position affects
    // that listing but not the codes.
    chromeCastErrorSessionExpired = 1202,
};

inline std::int64_t rawValue(ZelErrorType type) {
    // A scoped enum does not convert to an integer implicitly; the underlying type is already
    // std::int64_t, so nothing is narrowed.
    return static_cast<std::int64_t>(type);
}

/// The kind with this code, or none for a code no kind has (305, 1040 to 1049, ...).
std::optional<ZelErrorType> zelErrorTypeFromRawValue(std::int64_t code);

/// The case name, as declared.
const char* toString(ZelErrorType type);

/// Every kind, in declaration order.
std::span<const ZelErrorType> allZelErrorTypes();

} // namespace zel
