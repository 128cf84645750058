/*
 * Keeps the audio session that the whole process shares and records what callers ask of it.
 * Category, mode, options and activity are stored and reported as successful, while a route change
 * is stored first and then announced through the notification center on the main run loop.
 */
#include "zel/platform/av/AudioSession.hpp"

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/RunLoop.hpp"

#include <mutex>
#include <utility>

namespace zel::platform::av {

namespace {
std::mutex sharedMutex;
std::shared_ptr<AudioSession> sharedSession;
} // namespace

std::shared_ptr<AudioSession> AudioSession::shared() {
    std::lock_guard lock(sharedMutex);
    // Created under the lock on first use, so two threads asking at once get the same session.
    if (!sharedSession)
        sharedSession = std::make_shared<AudioSession>();
    return sharedSession;
}

void AudioSession::setShared(std::shared_ptr<AudioSession> session) {
    std::lock_guard lock(sharedMutex);
    // Null puts a fresh plain session in place rather than leaving none.
    sharedSession = session ? std::move(session) : std::make_shared<AudioSession>();
}

AudioSession::AudioSession() = default;

bool AudioSession::setCategory(AudioSessionCategory category, AudioSessionMode mode,
                               std::uint32_t options, std::optional<MediaError>*) {
    category_ = category;
    mode_ = mode;
    options_ = options;
    return true;
}

bool AudioSession::setActive(bool active, std::optional<MediaError>*) {
    active_ = active;
    return true;
}

void AudioSession::routeDidChange(AudioRoute route, AudioRouteChangeReason reason) {
    route_ = std::move(route);
    // Observers compare the object by address only, so the pending post need not keep the
    // session alive.
    const void* object = this;
    // Posted rather than sent directly, so observers run on the main loop after route_ is set. Two
    // quick changes bring two notifications, and the first may already find the second route.
    RunLoop::main()->post([object, reason] {
        NotificationCenter::defaultCenter().post(
            {kRouteChangeNotification, object, {{"reason", std::any(reason)}}});
    });
}

const char* toString(AudioPortType type) {
    switch (type) {
    case AudioPortType::builtInSpeaker:
        return "Speaker";
    case AudioPortType::builtInReceiver:
        return "Receiver";
    case AudioPortType::headphones:
        return "Headphones";
    case AudioPortType::bluetoothA2DP:
        return "BluetoothA2DPOutput";
    case AudioPortType::airPlay:
        return "AirPlay";
    case AudioPortType::hdmi:
        return "HDMIOutput";
    case AudioPortType::usbAudio:
        return "USBAudio";
    }
    // Reached only by a value outside the enumerators.
    return "Speaker";
}

} // namespace zel::platform::av
