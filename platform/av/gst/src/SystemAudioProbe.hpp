#pragma once

#include <string>

namespace zel::platform::av {

/// Whether the system's audio output takes sound: asked once when a backend is made, so that
/// every item of that backend plays alike and a machine without sound is told of it once.
///
/// Where no output opens, `autoaudiosink` tries every audio sink it knows (each failure a
/// warning on the pipeline's bus; OpenAL's writes to stderr as well) and then plays into a
/// fake sink of its own, again for every item. The probe asks it once, and only when the
/// device monitor lists an output at all.
struct SystemAudioProbe {
    bool available = false;
    /// The sink chosen, or why there is none.
    std::string detail;

    static SystemAudioProbe run(bool anyOutputListed);
};

} // namespace zel::platform::av
