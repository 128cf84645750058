#pragma once

#include "GstRef.hpp"

#include "zel/platform/av/AudioSession.hpp"

#include <memory>
#include <string>
#include <vector>

typedef struct _GstDeviceMonitor GstDeviceMonitor;

namespace zel::platform::av {

/// The audio session of the GStreamer platform: its route is the system's default audio
/// output as GStreamer's device monitor lists it (class "Audio/Sink"), and a change of that
/// output posts the route-change notification.
///
/// The monitor's providers report on threads of their own; a bus sync handler only posts to
/// the main loop, which reads the device list there, so the loop never waits on a provider and
/// the route is only ever touched on the loop.
///
/// Port types: the picture of this platform never leaves its window, so no output counts as
/// AirPlay or HDMI (the component takes those to mean the picture plays elsewhere). A
/// Bluetooth device is `bluetoothA2DP`, a USB one `usbAudio`, headphones and headsets
/// `headphones`, anything else (speakers, a monitor's or a virtual sink) `builtInSpeaker`.
class GstAudioSession final : public AudioSession {
public:
    /// Starts the device monitor and reads the default output; made on the main loop's thread.
    static std::shared_ptr<GstAudioSession> start();
    ~GstAudioSession() override;
    GstAudioSession(const GstAudioSession&) = delete;
    GstAudioSession& operator=(const GstAudioSession&) = delete;

    struct Shared;

private:
    GstAudioSession();
    /// On the main loop: reads the devices again and tells of a new default output.
    void devicesChanged();

    struct Listing {
        std::vector<std::string> ids;
        std::string defaultId;
        AudioRoute route;
    };
    Listing readDevices() const;

    std::shared_ptr<Shared> shared_;
    GstRef<GstDeviceMonitor> monitor_;
    std::vector<std::string> listedIds_;
    std::string defaultId_;
};

} // namespace zel::platform::av
