#pragma once

// The JSON messages of the cast channel's namespaces, read with every text and number from
// the receiver bounded. nlohmann stays inside this folder's sources.

#include "zel/platform/cast/MediaInformation.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform::cast::sender::protocol {

inline constexpr std::string_view connectionNamespace = "urn:x-cast:com.google.cast.tp.connection";
inline constexpr std::string_view heartbeatNamespace = "urn:x-cast:com.google.cast.tp.heartbeat";
inline constexpr std::string_view receiverNamespace = "urn:x-cast:com.google.cast.receiver";
inline constexpr std::string_view mediaNamespace = "urn:x-cast:com.google.cast.media";
inline constexpr std::string_view platformReceiverID = "receiver-0";

/// Longest text kept from a receiver (ids, titles, URLs); longer ones are cut.
inline constexpr std::size_t maxReceiverText = 4096;
/// A receiver's seconds beyond this (or not finite) read as missing.
inline constexpr double maxReceiverSeconds = 1e9;

/// The parts of an incoming message every namespace has: its type and request id.
struct Envelope {
    std::string type;
    /// 0 when missing, negative or not a whole number in range.
    std::int64_t requestID = 0;
    bool valid = false;
};
Envelope readEnvelope(const std::string& payload);

struct Application {
    std::string appID;
    std::string sessionID;
    std::string transportID;
    std::string displayName;
};
struct ReceiverStatus {
    std::vector<Application> applications;
    std::optional<float> volume;
    std::optional<bool> muted;
};
std::optional<ReceiverStatus> readReceiverStatus(const std::string& payload);

/// The status entries of a MEDIA_STATUS message (an empty list: the receiver plays nothing).
/// An entry without media information keeps `previous`'s when it is the same media session.
std::optional<std::vector<MediaStatus>> readMediaStatus(const std::string& payload,
                                                        const std::optional<MediaStatus>& previous);
/// The reason of an INVALID_REQUEST or LAUNCH_ERROR, bounded.
std::string readReason(const std::string& payload);

std::string simpleMessage(std::string_view type);
std::string requestMessage(std::string_view type, std::int64_t requestID);
std::string launchMessage(std::int64_t requestID, const std::string& appID);
std::string stopApplicationMessage(std::int64_t requestID, const std::string& sessionID);
std::string receiverVolumeMessage(std::int64_t requestID, std::optional<float> level,
                                  std::optional<bool> muted);
std::string loadMessage(std::int64_t requestID, const MediaInformation& information,
                        const MediaLoadOptions& options);
std::string mediaCommandMessage(std::string_view type, std::int64_t requestID,
                                std::int64_t mediaSessionID);
std::string seekMessage(std::int64_t requestID, std::int64_t mediaSessionID,
                        const MediaSeekOptions& options, double currentPosition);
std::string mediaVolumeMessage(std::int64_t requestID, std::int64_t mediaSessionID,
                               std::optional<float> level, std::optional<bool> muted);

} // namespace zel::platform::cast::sender::protocol
