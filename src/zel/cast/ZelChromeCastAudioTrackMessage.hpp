#pragma once

#include "zel/session/ZelMediaAudioTrack.hpp"

#include <optional>
#include <string>

namespace zel {

/// The message of the audio-track namespace for `track`: {"language": its language, "name":
/// its identifier}, written by the JSON encoder in its compact form. None when a field cannot
/// be encoded (it is no valid UTF-8).
std::optional<std::string> audioTrackSelectionMessage(const ZelMediaAudioTrack& track);

} // namespace zel
