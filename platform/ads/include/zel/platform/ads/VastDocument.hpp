#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zel::platform::ads {

/// A media file of a linear creative.
struct VastMediaFile {
    std::string url;
    std::string type;
    std::string delivery;
    /// kbit/s; 0 when not given.
    int bitrate = 0;
    int width = 0;
    int height = 0;
    /// The API framework the file needs ("VPAID"...); empty for a plain media file.
    std::string apiFramework;
};

/// A moment of a linear ad: some seconds in, or a share of its duration.
struct VastOffset {
    double seconds = 0.0;
    /// Set for an offset given in per cent (0 to 100).
    std::optional<double> percent;
};

/// A progress beacon: its URL is requested once, when the ad reaches its offset.
struct VastProgressEvent {
    VastOffset offset;
    std::string url;
};

struct VastLinear {
    /// Seconds; 0 when absent or unreadable.
    double duration = 0.0;
    /// Where the viewer may skip.
    std::optional<VastOffset> skipOffset;
    std::vector<VastMediaFile> mediaFiles;
    /// Tracking URLs by event name ("start", "firstQuartile", "complete", "skip"...);
    /// progress events are in `progress`.
    std::map<std::string, std::vector<std::string>> tracking;
    /// In document order; events without a readable offset are left out.
    std::vector<VastProgressEvent> progress;
    /// Where a click on the ad leads (`VideoClicks`); empty when none is named.
    std::string clickThrough;
    std::vector<std::string> clickTracking;
};

/// A verification vendor's script the ad asks the player to run, with the URLs to request
/// when it is not run.
struct VastVerification {
    std::string vendor;
    std::vector<std::string> notExecutedTracking;
};

/// One <Ad>: an inline ad with its linear creative (none when it has only other kinds), or a
/// wrapper that points at another VAST document. A wrapper's own tracking, clicks and
/// verifications apply to the ads it leads to.
struct VastAd {
    std::string id;
    std::optional<int> sequence;
    bool isWrapper = false;
    std::string adTagUri;
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    std::optional<VastLinear> linear;
    /// The ad has a non-linear creative (`NonLinearAds`).
    bool hasNonLinear = false;
    /// Verifications that list a script (`JavaScriptResource` or `ExecutableResource`), from
    /// `AdVerifications` or from an `Extension` of type "AdVerifications".
    std::vector<VastVerification> verifications;
};

struct VastDocument {
    std::string version;
    std::vector<VastAd> ads;
    /// The root <Error> URLs of a document without ads.
    std::vector<std::string> errors;
};

struct VastReadError {
    /// A VAST error code (100 XML, 101 schema, 102 version).
    int code = 100;
    std::string message;
};

/// Limits that outside documents must keep.
namespace VastLimits {
inline constexpr std::size_t maxDocumentBytes = 1 << 20;
inline constexpr int maxElementDepth = 48;
inline constexpr std::size_t maxAds = 32;
inline constexpr std::size_t maxMediaFiles = 64;
inline constexpr std::size_t maxUrlsPerList = 64;
inline constexpr std::size_t maxUrlLength = 8192;
/// Wrappers followed from the ad tag to an inline ad.
inline constexpr int maxWrapperDepth = 5;
} // namespace VastLimits

/// Reads a VAST 2, 3 or 4 document (a VAST 1 document is refused with 102). Non-linear and
/// companion creatives are only noted; URLs are kept as written (trimmed), whatever their
/// scheme: the player decides what it fetches.
std::variant<VastDocument, VastReadError> readVast(std::string_view text);

/// The media file of `linear` the pipeline plays (HLS or MP4 over http or https, needing no
/// API framework) whose bitrate lies closest to `bitrateKbps` (a file without bitrate adapts:
/// it counts as exact); none when there is no such file.
std::optional<VastMediaFile> pickMediaFile(const VastLinear& linear, int bitrateKbps);

/// "HH:MM:SS" or "HH:MM:SS.mmm" in seconds; none when unreadable.
std::optional<double> parseVastTime(std::string_view text);

} // namespace zel::platform::ads
