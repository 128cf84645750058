/*
 * Sets up what the process needs for playback once, then hands out players and assets that share
 * the backend's options. Creation prepares the plugins first, then, for system output only, starts
 * the audio session and probes for sound; the probe's verdict picks the audio sink of each player
 * made later. Teardown outlives the players on other threads, so two calls let a caller wait for
 * it or count it.
 */
#include "zel/platform/av/GstMediaBackend.hpp"

#include "GstAssetLoader.hpp"
#include "GstAudioSession.hpp"
#include "GstMediaPlayer.hpp"
#include "GstWorkarounds.hpp"
#include "MediaRequestProxy.hpp"
#include "PipelineTeardown.hpp"
#include "PlaybinPipeline.hpp"
#include "SystemAudioProbe.hpp"

#include "zel/platform/Log.hpp"

namespace zel::platform::av {

std::shared_ptr<GstMediaBackend> GstMediaBackend::create() {
    return create(Options{});
}

std::shared_ptr<GstMediaBackend> GstMediaBackend::create(Options options) {
    PlaybinPipeline::preparePlugins();
    auto backend = std::shared_ptr<GstMediaBackend>(new GstMediaBackend(options));
    if (auto sink = LogSink::shared()) {
        const auto name = [](const GstWorkarounds::Version& v) {
            return std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                   std::to_string(v.micro);
        };
        const auto soup = GstWorkarounds::runningSoupVersion();
        sink->write({"zel.platform", "av.gstreamer", LogLevel::debug,
                     "GStreamer " + name(GstWorkarounds::runningVersion()) + ", libsoup " +
                         (soup ? name(*soup) : std::string("3 not found")) + ", workarounds: " +
                         GstWorkarounds::current(options.workarounds).describe()});
    }
    if (options.audioOutput == AudioOutput::system) {
        backend->audioSession_ = GstAudioSession::start();
        // The probe is told whether the route lists an output, so the session has to be started
        // first.
        const auto probe =
            SystemAudioProbe::run(!backend->audioSession_->currentRoute().outputs.empty());
        backend->playsSound_ = probe.available;
        // Once per backend, at the unified log's level for trouble that is not a failure: its
        // items play on silently, and none of them says so again.
        if (!probe.available)
            if (auto sink = LogSink::shared())
                sink->write({"zel.platform", "av.gstreamer", LogLevel::defaultLevel,
                             "No audio output (" + probe.detail + "): playing without sound"});
    }
    return backend;
}

std::shared_ptr<MediaPlayer> GstMediaBackend::makePlayer() {
    return GstMediaPlayer::create(options_.sync, options_.stallTimeout,
                                  playsSound_ ? PlaybinPipeline::Audio::systemOutput
                                              : PlaybinPipeline::Audio::fakeSink,
                                  GstWorkarounds::current(options_.workarounds));
}

std::shared_ptr<UrlAsset> GstMediaBackend::makeUrlAsset(const std::string& url) {
    return UrlAsset::create(url, std::make_shared<GstAssetLoader>());
}

std::shared_ptr<AudioSession> GstMediaBackend::audioSession() {
    return audioSession_;
}

bool GstMediaBackend::waitForTeardowns(double seconds) {
    // Pipelines go first because a player's pipeline teardown ends by starting its proxy's stop.
    // The result is kept so that the proxies are waited for even after a timeout here. Each wait
    // gets the full bound: with 2 seconds, the call can take about 4.
    const bool pipelines = PipelineTeardown::waitForAll(seconds);
    return MediaRequestProxy::waitForStops(seconds) && pipelines;
}

int GstMediaBackend::pendingTeardownCount() {
    // One player's teardown can show up first as a pipeline, then as a proxy stop.
    return PipelineTeardown::pending() + MediaRequestProxy::pendingStops();
}

} // namespace zel::platform::av
