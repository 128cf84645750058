#pragma once

#include "zel/platform/av/AudioSession.hpp"

#include <memory>
#include <optional>

namespace zel::platform::av {

/// An audio session a test drives: it changes the route and the output volume, and refuses the
/// next category change or activation, when the test says so. `test::SimPlatform` installs one.
class SimAudioSession : public AudioSession {
public:
    /// The shared session; throws `std::logic_error` when the one installed is not simulated.
    static std::shared_ptr<SimAudioSession> shared();

    bool setCategory(AudioSessionCategory category, AudioSessionMode mode, std::uint32_t options,
                     std::optional<MediaError>* error = nullptr) override;
    bool setActive(bool active, std::optional<MediaError>* error = nullptr) override;

    /// Changes the route and posts the route-change notification on the main loop.
    void simulateRouteChange(AudioRoute route, AudioRouteChangeReason reason =
                                                   AudioRouteChangeReason::newDeviceAvailable) {
        routeDidChange(std::move(route), reason);
    }
    void simulateOutputVolume(float volume) { outputVolumeDidChange(volume); }
    /// The next category change or activation fails with `error`.
    void failNextCategoryChange(MediaError error) { categoryFailure_ = std::move(error); }
    void failNextActivation(MediaError error) { activationFailure_ = std::move(error); }

private:
    std::optional<MediaError> categoryFailure_;
    std::optional<MediaError> activationFailure_;
};

} // namespace zel::platform::av
