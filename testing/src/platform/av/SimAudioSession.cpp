/*
 * An audio session that can be told to refuse its next category change or activation. Each call
 * first uses up the failure set for it, and without one goes on to the ordinary AudioSession.
 */
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <stdexcept>
#include <utility>

namespace zel::platform::av {

namespace {

// Empties the failure as it reports it, so one failure refuses one call and the next goes through.
// It is used up even when the caller passes no place for the error.
bool refuse(std::optional<MediaError>& failure, std::optional<MediaError>* error) {
    auto taken = std::exchange(failure, std::nullopt);
    if (!taken)
        return false;
    if (error)
        *error = std::move(taken);
    return true;
}

} // namespace

std::shared_ptr<SimAudioSession> SimAudioSession::shared() {
    auto session = std::dynamic_pointer_cast<SimAudioSession>(AudioSession::shared());
    // The cast gives null for any other kind of session; throwing shows the missing setup at once.
    if (!session)
        throw std::logic_error("the shared audio session is not simulated: use test::SimPlatform");
    return session;
}

bool SimAudioSession::setCategory(AudioSessionCategory category, AudioSessionMode mode,
                                  std::uint32_t options, std::optional<MediaError>* error) {
    if (refuse(categoryFailure_, error))
        return false;
    return AudioSession::setCategory(category, mode, options, error);
}

bool SimAudioSession::setActive(bool active, std::optional<MediaError>* error) {
    if (refuse(activationFailure_, error))
        return false;
    return AudioSession::setActive(active, error);
}

} // namespace zel::platform::av
