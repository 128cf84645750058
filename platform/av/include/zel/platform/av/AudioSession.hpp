#pragma once

#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/rx/Observable.hpp"
#include "zel/platform/rx/ValueRelay.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::platform::av {

enum class AudioSessionCategory { ambient, soloAmbient, playback, record, playAndRecord };
enum class AudioSessionMode { defaultMode, moviePlayback, spokenAudio, videoChat };

/// Option bits of a category; the values follow the platform the component was written for.
namespace AudioSessionCategoryOptions {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t mixWithOthers = 0x1;
inline constexpr std::uint32_t duckOthers = 0x2;
inline constexpr std::uint32_t allowBluetooth = 0x4;
inline constexpr std::uint32_t defaultToSpeaker = 0x8;
inline constexpr std::uint32_t allowBluetoothA2DP = 0x20;
inline constexpr std::uint32_t allowAirPlay = 0x40;
} // namespace AudioSessionCategoryOptions

enum class AudioPortType {
    builtInSpeaker,
    builtInReceiver,
    headphones,
    bluetoothA2DP,
    airPlay,
    hdmi,
    usbAudio
};

struct AudioPortDescription {
    AudioPortType portType = AudioPortType::builtInSpeaker;
    std::string portName;
    friend bool operator==(const AudioPortDescription&, const AudioPortDescription&) = default;
};

struct AudioRoute {
    std::vector<AudioPortDescription> outputs;
    friend bool operator==(const AudioRoute&, const AudioRoute&) = default;
};

enum class AudioRouteChangeReason {
    unknown,
    newDeviceAvailable,
    oldDeviceUnavailable,
    categoryChange,
    override
};

/// The process's audio session: how its sound mixes with others and where it goes. Linux has
/// no such facility, so this one records the settings and keeps the speaker route; a platform
/// that learns of route and volume changes derives from it and reports them (the GStreamer
/// backend's session follows the system's default output; the test library's
/// `SimAudioSession` changes on a test's word).
class AudioSession {
public:
    virtual ~AudioSession() = default;

    /// Posted on the default notification centre, on the main loop, with the session as
    /// object and "reason" (AudioRouteChangeReason) in the user info.
    static constexpr const char* kRouteChangeNotification = "AudioSessionRouteChange";

    static std::shared_ptr<AudioSession> shared();
    /// Installs `session` as the shared one (a fresh one when null).
    static void setShared(std::shared_ptr<AudioSession> session);

    AudioSession();

    /// Returns false, and sets `error` when given, when the session refuses.
    virtual bool setCategory(AudioSessionCategory category, AudioSessionMode mode,
                             std::uint32_t options, std::optional<MediaError>* error = nullptr);
    virtual bool setActive(bool active, std::optional<MediaError>* error = nullptr);

    AudioSessionCategory category() const { return category_; }
    AudioSessionMode mode() const { return mode_; }
    std::uint32_t categoryOptions() const { return options_; }
    bool isActive() const { return active_; }

    AudioRoute currentRoute() const { return route_; }
    float outputVolume() const { return outputVolume_.value(); }
    rx::Observable<float> outputVolumeObservable() const { return outputVolume_.asObservable(); }

protected:
    /// Takes the new route and posts the route-change notification on the main loop.
    void routeDidChange(AudioRoute route, AudioRouteChangeReason reason);
    /// Takes the route the session starts with: nothing has changed, so nothing is posted.
    void setInitialRoute(AudioRoute route) { route_ = std::move(route); }
    void outputVolumeDidChange(float volume) { outputVolume_.accept(volume); }

private:
    AudioSessionCategory category_ = AudioSessionCategory::soloAmbient;
    AudioSessionMode mode_ = AudioSessionMode::defaultMode;
    std::uint32_t options_ = AudioSessionCategoryOptions::none;
    bool active_ = false;
    AudioRoute route_{{{AudioPortType::builtInSpeaker, "Speaker"}}};
    rx::ValueRelay<float> outputVolume_{0.5f};
};

const char* toString(AudioPortType type);

} // namespace zel::platform::av
