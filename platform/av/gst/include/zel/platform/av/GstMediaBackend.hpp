#pragma once

#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/av/PlaybackWatchdog.hpp"

#include <memory>

namespace zel::platform::av {

/// Real playback on GStreamer (playbin3): HLS over http and https. The sound goes to the
/// system's audio output (or nowhere, on request) and the latest video frame is kept for the
/// picture view. In the `zel_platform_av_gst` library; a host installs it with the other
/// platform services (`zel::ZelPlatformServices::install`), which also makes its audio
/// session the shared one.
class GstMediaBackend : public MediaBackend {
public:
    enum class AudioOutput {
        /// The system's default output (`autoaudiosink`: PulseAudio, PipeWire, ALSA). Where
        /// there is none, items play without sound and the backend logs one warning.
        system,
        /// A clock-synchronised fake sink: nothing is heard, and no sound server is asked.
        none
    };

    /// Whether the backend works around faults of the GStreamer it runs with (HLS seeks
    /// timed against the demuxer's downloads, and the like).
    enum class Workarounds {
        /// Those the running GStreamer's version needs, unless the environment variable
        /// ZEL_GST_WORKAROUNDS says "on" or "off".
        automatic,
        /// Every one, whatever the version.
        on,
        /// None, whatever the version.
        off
    };

    struct Options {
        /// Sinks follow the pipeline clock (real time); off plays as fast as data comes.
        bool sync = true;
        /// Seconds without progress of the position, while a player should be playing,
        /// after which its item fails as no longer playable (see PlaybackWatchdog).
        double stallTimeout = PlaybackWatchdog::kDefaultTimeoutSeconds;
        AudioOutput audioOutput = AudioOutput::system;
        Workarounds workarounds = Workarounds::automatic;
    };

    static std::shared_ptr<GstMediaBackend> create();
    static std::shared_ptr<GstMediaBackend> create(Options options);

    std::shared_ptr<MediaPlayer> makePlayer() override;
    std::shared_ptr<UrlAsset> makeUrlAsset(const std::string& url) override;
    /// With the system's output: a session whose route is the system's default output and
    /// follows it. Without: none (the plain session).
    std::shared_ptr<AudioSession> audioSession() override;

    /// True when this backend's items are heard: the system's output was asked for and found
    /// when the backend was made.
    bool playsSound() const { return playsSound_; }

    /// Pipelines stop and are freed on threads of their own, so that a pipeline that hangs
    /// while stopping never blocks the main loop. Waits until every pipeline stopped and was
    /// freed, at most `seconds`; false means one is still stopping or was never released.
    static bool waitForTeardowns(double seconds);
    bool waitUntilTornDown(double seconds) override { return waitForTeardowns(seconds); }
    static int pendingTeardownCount();

private:
    explicit GstMediaBackend(Options options) : options_(options) {}
    Options options_;
    std::shared_ptr<AudioSession> audioSession_;
    bool playsSound_ = false;
};

} // namespace zel::platform::av
