#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zel::platform::ads {

/// What an ads manager reports about the ad it plays.
enum class AdEventType {
    /// The response is read and the first ad is ready: the manager may be started.
    loaded,
    started,
    firstQuartile,
    midpoint,
    thirdQuartile,
    complete,
    skipped,
    /// The viewer tapped the ad: its click-through is open and the ad paused.
    clicked,
    paused,
    resumed,
    /// The last ad of the response is over.
    allAdsCompleted,
};

const char* toString(AdEventType type);

struct AdEvent {
    AdEventType type = AdEventType::loaded;
    /// The ad's own identifier, when the response gave one.
    std::string adId;
    /// 1-based place of the ad in its pod, and the pod's size.
    int adPosition = 1;
    int totalAds = 1;
};

/// Failure codes of the VAST format; the numbers are the format's own.
namespace AdErrorCode {
inline constexpr int xmlParsing = 100;
inline constexpr int schemaValidation = 101;
inline constexpr int versionNotSupported = 102;
/// The ad's linearity is not the one the player shows (a non-linear ad).
inline constexpr int unexpectedLinearity = 201;
inline constexpr int wrapperFailed = 300;
inline constexpr int wrapperTimeout = 301;
inline constexpr int wrapperLimitReached = 302;
inline constexpr int noAds = 303;
inline constexpr int linearGeneral = 400;
inline constexpr int mediaFileNotFound = 401;
inline constexpr int mediaTimeout = 402;
inline constexpr int noSupportedMedia = 403;
inline constexpr int mediaDisplay = 405;
inline constexpr int undefined = 900;
} // namespace AdErrorCode

struct AdError {
    int code = AdErrorCode::undefined;
    std::string message;
};

/// How the ads manager renders its ads.
struct AdsRenderingSettings {
    /// The media file whose bitrate (kbit/s) lies closest to this one is played.
    int bitrateKbps = 2000;
    /// Seconds an ad may take to begin playing, and may stand still once it plays, before
    /// it ends with a media time-out.
    double loadVideoTimeout = 8.0;
};

} // namespace zel::platform::ads
