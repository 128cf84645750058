#pragma once

#include <memory>

namespace zel::platform {
class RunLoop;
class HttpLoader;
namespace av {
class MediaBackend;
}
namespace ads {
class AdsBackend;
}
namespace cast {
class CastLibrary;
}
} // namespace zel::platform

namespace zel {

/// The platform services every player runs on, installed by the host in one call before it
/// makes a player, and removed once its last player is released.
///
/// A service left empty gets its default when `install` runs:
/// - `mainLoop`: a `platform::GLibRunLoop` on a main context of its own, which the host runs
///   (`run()` or `iterate()` on the thread that installed it);
/// - `httpLoader`: the libcurl loader;
/// - `mediaBackend`: none; real playback needs `platform::av::GstMediaBackend::create()` from
///   `zel_platform_av_gst`. The shared audio session becomes the backend's own
///   (`MediaBackend::audioSession()`: the GStreamer backend's follows the system's default
///   output), or a plain one when the backend has none;
/// - `adsBackend`: the VAST client;
/// - `castLibrary`: none, so casting stays off; `zel_platform_cast_sender` offers the network
///   sender.
///
/// Nothing is made behind the host's back: a service that is not installed is absent, and
/// every absent service is reported alike: asking for it (`platform::RunLoop::main()`,
/// `HttpLoader::shared()`, `MediaBackend::shared()`, `AdsBackend::shared()`,
/// `CastLibrary::shared()`) throws `std::logic_error` naming it. Casting alone checks first
/// (`CastContext::setSharedInstance` answers false), since it is optional by design.
struct ZelPlatformServices {
    std::shared_ptr<platform::RunLoop> mainLoop;
    std::shared_ptr<platform::HttpLoader> httpLoader;
    std::shared_ptr<platform::av::MediaBackend> mediaBackend;
    std::shared_ptr<platform::ads::AdsBackend> adsBackend;
    std::shared_ptr<platform::cast::CastLibrary> castLibrary;

    /// Installs every service, each empty one as its default, in place of those installed
    /// before. Call it from the thread that will run the main loop.
    static void install(ZelPlatformServices services);
    /// Ends the platform in one call, after the last player's release has completed: waits (at
    /// most 5 s) until the media backend's players have stopped, resets the application (its
    /// windows, the screen and the device), then removes every service, each absent again;
    /// the services' own threads stop with them.
    static void uninstall();
};

} // namespace zel
