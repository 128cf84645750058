#pragma once

#include <memory>
#include <string>

namespace zel::platform::av {

class MediaPlayer;
class UrlAsset;

/// Makes players and assets of one kind: simulated in tests, GStreamer for real playback.
/// The process has one shared backend; tests install a simulated one.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;

    /// A player without item.
    virtual std::shared_ptr<MediaPlayer> makePlayer() = 0;
    virtual std::shared_ptr<UrlAsset> makeUrlAsset(const std::string& url) = 0;

    /// The shared backend: GStreamer until another is installed.
    static std::shared_ptr<MediaBackend> shared();
    static void setShared(std::shared_ptr<MediaBackend> backend);
};

} // namespace zel::platform::av
