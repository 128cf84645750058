/*
 * Encodes a track's language and identifier as one JSON text; a failure in dump() yields no
 * message instead of an exception.
 */
#include "zel/cast/ZelChromeCastAudioTrackMessage.hpp"

#include <nlohmann/json.hpp>

namespace zel {

std::optional<std::string> audioTrackSelectionMessage(const ZelMediaAudioTrack& track) {
    try {
        const nlohmann::json message = {{"language", track.language}, {"name", track.identifier}};
        return message.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace zel
