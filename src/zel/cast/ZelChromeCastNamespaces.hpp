#pragma once

#include <string_view>

namespace zel {

/// The custom namespaces of the receiver application.
namespace zelChromeCastNamespace {
/// Receiver to sender: a heartbeat failure ("code").
inline constexpr std::string_view heartbeat = "urn:x-cast:zelpy.heartbeat";
/// Receiver to sender: the stream position.
inline constexpr std::string_view streamPositionData = "urn:x-cast:zelpy.streamPositionData";
/// Sender to receiver: the audio track to play.
inline constexpr std::string_view audioTrackSelection = "urn:x-cast:zelpy.audioTrackSelection";
} // namespace zelChromeCastNamespace

} // namespace zel
