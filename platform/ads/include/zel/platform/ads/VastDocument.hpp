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
};

/// Where the viewer may skip: after some seconds, or after a share of the ad.
struct VastSkipOffset {
    double seconds = 0.0;
    /// Set for an offset given in per cent (0 to 100).
    std::optional<double> percent;
};

struct VastLinear {
    /// Seconds; 0 when absent or unreadable.
    double duration = 0.0;
    std::optional<VastSkipOffset> skipOffset;
    std::vector<VastMediaFile> mediaFiles;
    /// Tracking URLs by event name ("start", "firstQuartile", "complete", "skip"...).
    std::map<std::string, std::vector<std::string>> tracking;
};

/// One <Ad>: an inline ad with its linear creative (none when it has only other kinds), or a
/// wrapper that points at another VAST document. A wrapper's own tracking applies to the ads
/// it leads to.
struct VastAd {
    std::string id;
    std::optional<int> sequence;
    bool isWrapper = false;
    std::string adTagUri;
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    std::optional<VastLinear> linear;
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

/// Reads a VAST 2, 3 or 4 document. Non-linear and companion creatives are skipped; URLs are
/// kept as written (trimmed), whatever their scheme: the player decides what it fetches.
std::variant<VastDocument, VastReadError> readVast(std::string_view text);

/// The media file of `linear` the pipeline plays (HLS or MP4 over http or https) whose
/// bitrate lies closest to `bitrateKbps` (a file without bitrate adapts: it counts as exact);
/// none when there is no such file.
std::optional<VastMediaFile> pickMediaFile(const VastLinear& linear, int bitrateKbps);

/// "HH:MM:SS" or "HH:MM:SS.mmm" in seconds; none when unreadable.
std::optional<double> parseVastTime(std::string_view text);

} // namespace zel::platform::ads
