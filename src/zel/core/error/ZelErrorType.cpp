/*
 * Keeps one compile-time table that pairs error types with their names and answers three questions
 * from it: which type has a given number, what a type is called, and which types there are. The
 * numbers are not repeated in the table; rawValue derives them from the type during a lookup.
 * makeAll takes the plain list of types from the same table, so names and list cannot drift apart.
 * The data is constant, so the functions need no lock and no order of calls.
 */
#include "zel/ZelErrorType.hpp"

#include <algorithm>
#include <array>

namespace zel {

namespace {

// The name points to a string literal, which lives as long as the program, so toString can hand it
// out without a copy.
struct Named {
    ZelErrorType type;
    const char* name;
};

// A new error type needs a row here and a higher count. Without a row its number is not
// recognised, toString calls it "unknown" and allZelErrorTypes leaves it out. More rows than the
// count do not compile, but fewer do: the rest would be value-initialised with a null name, which
// toString could then return.
constexpr std::array<Named, 72> named{{
    {ZelErrorType::configLoadError, "configLoadError"},
    {ZelErrorType::configError, "configError"},
    {ZelErrorType::streamAccessLoadError, "streamAccessLoadError"},
    {ZelErrorType::streamNotAllowedOnMultipleDevices, "streamNotAllowedOnMultipleDevices"},
    {ZelErrorType::streamNotAllowedOnMobile, "streamNotAllowedOnMobile"},
    {ZelErrorType::streamAccessError, "streamAccessError"},
    {ZelErrorType::streamAccessResourceNotFound, "streamAccessResourceNotFound"},
    {ZelErrorType::streamAccessMethodNotAllowed, "streamAccessMethodNotAllowed"},
    {ZelErrorType::streamAccessApplicationError, "streamAccessApplicationError"},
    {ZelErrorType::streamAccessBadRequest, "streamAccessBadRequest"},
    {ZelErrorType::streamAccessStreamNotAvailable, "streamAccessStreamNotAvailable"},
    {ZelErrorType::streamAccessGeoBlock, "streamAccessGeoBlock"},
    {ZelErrorType::streamAccessStreamNotFound, "streamAccessStreamNotFound"},
    {ZelErrorType::streamAccessConfigInputError, "streamAccessConfigInputError"},
    {ZelErrorType::akamaiStreamAccessStreamDataLoadError, "akamaiStreamAccessStreamDataLoadError"},
    {ZelErrorType::akamaiStreamAccessGeoBlockError, "akamaiStreamAccessGeoBlockError"},
    {ZelErrorType::akamaiStreamAccessTokenNotValidError, "akamaiStreamAccessTokenNotValidError"},
    {ZelErrorType::akamaiStreamAccessStreamNotAvailableError,
     "akamaiStreamAccessStreamNotAvailableError"},
    {ZelErrorType::akamaiStreamAccessTokenExpiredError, "akamaiStreamAccessTokenExpiredError"},
    {ZelErrorType::akamaiStreamAccessStreamRemovedError, "akamaiStreamAccessStreamRemovedError"},
    {ZelErrorType::akamaiStreamAccessStreamDataError, "akamaiStreamAccessStreamDataError"},
    {ZelErrorType::heartbeatInitError, "heartbeatInitError"},
    {ZelErrorType::heartbeatValidationError, "heartbeatValidationError"},
    {ZelErrorType::heartbeatInvalidInitUrl, "heartbeatInvalidInitUrl"},
    {ZelErrorType::heartbeatInvalidValidationUrl, "heartbeatInvalidValidationUrl"},
    {ZelErrorType::heartbeatExternalSessionTokenError, "heartbeatExternalSessionTokenError"},
    {ZelErrorType::mediaSessionFailedToPreloadAsset, "mediaSessionFailedToPreloadAsset"},
    {ZelErrorType::mediaSessionNoLongerPlayable, "mediaSessionNoLongerPlayable"},
    {ZelErrorType::mediaSessionFailedToParse, "mediaSessionFailedToParse"},
    {ZelErrorType::mediaSessionAirPlayControllerRequiresInternet,
     "mediaSessionAirPlayControllerRequiresInternet"},
    {ZelErrorType::mediaSessionAriPlayReceiverRequiresInternet,
     "mediaSessionAriPlayReceiverRequiresInternet"},
    {ZelErrorType::mediaSessionApplicationIsNotAuthorized,
     "mediaSessionApplicationIsNotAuthorized"},
    {ZelErrorType::mediaSessionCompositionTrackSegmentsNotContiguous,
     "mediaSessionCompositionTrackSegmentsNotContiguous"},
    {ZelErrorType::mediaSessionContentIsNotAuthorized, "mediaSessionContentIsNotAuthorized"},
    {ZelErrorType::mediaSessionContentIsProtected, "mediaSessionContentIsProtected"},
    {ZelErrorType::mediaSessionDecodeFailed, "mediaSessionDecodeFailed"},
    {ZelErrorType::mediaSessionDecoderNotFound, "mediaSessionDecoderNotFound"},
    {ZelErrorType::mediaSessionDecoderTemporarilyUnavailable,
     "mediaSessionDecoderTemporarilyUnavailable"},
    {ZelErrorType::mediaSessionDeviceLockedForConfigurationByAnotherProcess,
     "mediaSessionDeviceLockedForConfigurationByAnotherProcess"},
    {ZelErrorType::mediaSessionEncoderNotFound, "mediaSessionEncoderNotFound"},
    {ZelErrorType::mediaSessionEncoderTemporarilyUnavailable,
     "mediaSessionEncoderTemporarilyUnavailable"},
    {ZelErrorType::mediaSessionExternalPlaybackNotSupportedForAsset,
     "mediaSessionExternalPlaybackNotSupportedForAsset"},
    {ZelErrorType::mediaSessionFailedToLoadMediaData, "mediaSessionFailedToLoadMediaData"},
    {ZelErrorType::mediaSessionFileFailedToParse, "mediaSessionFileFailedToParse"},
    {ZelErrorType::mediaSessionFileFormatNotRecognized, "mediaSessionFileFormatNotRecognized"},
    {ZelErrorType::mediaSessionFileTypeDoesNotSupportSampleReferences,
     "mediaSessionFileTypeDoesNotSupportSampleReferences"},
    {ZelErrorType::mediaSessionFormatUnsupported, "mediaSessionFormatUnsupported"},
    {ZelErrorType::mediaSessionIncompatibleAsset, "mediaSessionIncompatibleAsset"},
    {ZelErrorType::mediaSessionInvalidCompositionTrackSegmentDuration,
     "mediaSessionInvalidCompositionTrackSegmentDuration"},
    {ZelErrorType::mediaSessionInvalidCompositionTrackSegmentSourceDuration,
     "mediaSessionInvalidCompositionTrackSegmentSourceDuration"},
    {ZelErrorType::mediaSessionInvalidCompositionTrackSegmentSourceStartTime,
     "mediaSessionInvalidCompositionTrackSegmentSourceStartTime"},
    {ZelErrorType::mediaSessionInvalidOutputURLPathExtension,
     "mediaSessionInvalidOutputURLPathExtension"},
    {ZelErrorType::mediaSessionInvalidSourceMedia, "mediaSessionInvalidSourceMedia"},
    {ZelErrorType::mediaSessionInvalidVideoComposition, "mediaSessionInvalidVideoComposition"},
    {ZelErrorType::mediaSessionMalformedDepth, "mediaSessionMalformedDepth"},
    {ZelErrorType::mediaSessionMediaServicesWereReset, "mediaSessionMediaServicesWereReset"},
    {ZelErrorType::mediaSessionNoImageAtTime, "mediaSessionNoImageAtTime"},
    {ZelErrorType::mediaSessionNoCompatibleAlternatesForExternalDisplay,
     "mediaSessionNoCompatibleAlternatesForExternalDisplay"},
    {ZelErrorType::mediaSessionNoSourceTrack, "mediaSessionNoSourceTrack"},
    {ZelErrorType::mediaSessionOutOfMemory, "mediaSessionOutOfMemory"},
    {ZelErrorType::mediaSessionReferenceForbiddenByReferencePolicy,
     "mediaSessionReferenceForbiddenByReferencePolicy"},
    {ZelErrorType::mediaSessionServerIncorrectlyConfigured,
     "mediaSessionServerIncorrectlyConfigured"},
    {ZelErrorType::mediaSessionUndecodableMediaData, "mediaSessionUndecodableMediaData"},
    {ZelErrorType::mediaSessionUnsupportedOutputSettings, "mediaSessionUnsupportedOutputSettings"},
    {ZelErrorType::mediaSessionVideoCompositorFailed, "mediaSessionVideoCompositorFailed"},
    {ZelErrorType::mediaSessionFailedToLoadPlayerItem, "mediaSessionFailedToLoadPlayerItem"},
    {ZelErrorType::mediaSessionUnknown, "mediaSessionUnknown"},
    {ZelErrorType::streamUrlProviderUnexpectedInputType, "streamUrlProviderUnexpectedInputType"},
    {ZelErrorType::streamUrlProviderErrorProvidingStreamUrl,
     "streamUrlProviderErrorProvidingStreamUrl"},
    {ZelErrorType::chromecastError, "chromecastError"},
    {ZelErrorType::chromecastErrorCreateSession, "chromecastErrorCreateSession"},
    {ZelErrorType::chromeCastErrorSessionExpired, "chromeCastErrorSessionExpired"},
}};

// Copies the type column in table order, so the type in row 0 becomes element 0. The size comes
// from named, so a row added there needs no change here.
constexpr auto makeAll() {
    std::array<ZelErrorType, named.size()> all{};
    for (std::size_t i = 0; i < named.size(); ++i)
        all[i] = named[i].type;
    return all;
}

// Computed during compilation and stored for the whole program, which is what lets
// allZelErrorTypes return a view of it.
constexpr auto all = makeAll();

} // namespace

// The number is not cast to the enum but compared with the number of each row, so one without a
// row gives no value and never an enum value that lacks a name. If two rows shared a number, the
// earlier one would win.
std::optional<ZelErrorType> zelErrorTypeFromRawValue(std::int64_t code) {
    auto found = std::find_if(named.begin(), named.end(),
                              [code](const Named& n) { return rawValue(n.type) == code; });
    if (found == named.end())
        return std::nullopt;
    return found->type;
}

// The returned text is static: the caller must not free it and may keep the pointer.
const char* toString(ZelErrorType type) {
    for (const auto& n : named)
        if (n.type == type)
            return n.name;
    // Reached by a type without a row, such as a number cast to the enum. It differs from the type
    // mediaSessionUnknown, which has a row and gives its own name.
    return "unknown";
}

// The span refers to the static array, so it stays valid after the call, and it lists the types in
// the order of the table.
std::span<const ZelErrorType> allZelErrorTypes() {
    return all;
}

} // namespace zel
