#pragma once

#include <memory>
#include <string>

namespace zel::platform::av {

class AudioSession;
class MediaPlayer;
class UrlAsset;

/// Makes players and assets of one kind: simulated in tests, GStreamer for real playback.
/// The process has one shared backend, which the host installs: the GStreamer backend
/// (`zel_platform_av_gst`) for real playback, a simulated one in tests. This library picks
/// none itself, so that linking the contract never brings in a media framework.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;

    /// A player without item.
    virtual std::shared_ptr<MediaPlayer> makePlayer() = 0;
    virtual std::shared_ptr<UrlAsset> makeUrlAsset(const std::string& url) = 0;
    /// The audio session that goes with this backend's output, which
    /// `zel::ZelPlatformServices::install` makes the shared one; null: the plain session.
    virtual std::shared_ptr<AudioSession> audioSession() { return nullptr; }
    /// Waits until every player this backend made and that was let go has stopped and freed
    /// what it held, at most `seconds`; false when one is still stopping. Players that stop on
    /// threads of their own may post to the main loop until then, so the platform goes after.
    virtual bool waitUntilTornDown(double seconds) {
        (void)seconds;
        return true;
    }

    /// The backend installed. Throws `std::logic_error` while none is (hosts install it with
    /// the other platform services, `zel::ZelPlatformServices::install`).
    static std::shared_ptr<MediaBackend> shared();
    /// Installs the shared backend; null uninstalls it.
    static void setShared(std::shared_ptr<MediaBackend> backend);
};

} // namespace zel::platform::av
