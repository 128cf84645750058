#pragma once

#include "zel/platform/cast/CastRequest.hpp"
#include "zel/platform/cast/MediaInformation.hpp"
#include "zel/platform/cast/WeakListeners.hpp"

#include <memory>
#include <optional>

namespace zel::platform::cast {

class RemoteMediaClient;

/// Held weakly by the client.
class RemoteMediaClientListener {
public:
    virtual ~RemoteMediaClientListener() = default;
    /// Every status the receiver reports, including none (the receiver plays nothing).
    virtual void remoteMediaClientDidUpdateMediaStatus(RemoteMediaClient&,
                                                       const std::optional<MediaStatus>&) {}
};

/// The media side of one cast session: commands to the receiver's media player and the media
/// status it reports. Every command returns its request at once; the outcome and the new
/// status arrive later on the main loop.
class RemoteMediaClient {
public:
    virtual ~RemoteMediaClient();

    virtual std::shared_ptr<CastRequest> loadMedia(const MediaInformation& information,
                                                   const MediaLoadOptions& options) = 0;
    virtual std::shared_ptr<CastRequest> play() = 0;
    virtual std::shared_ptr<CastRequest> pause() = 0;
    virtual std::shared_ptr<CastRequest> stop() = 0;
    virtual std::shared_ptr<CastRequest> seek(const MediaSeekOptions& options) = 0;
    /// The stream's volume, 0 to 1.
    virtual std::shared_ptr<CastRequest> setStreamVolume(float volume) = 0;
    virtual std::shared_ptr<CastRequest> setStreamMuted(bool muted) = 0;
    virtual std::shared_ptr<CastRequest> requestStatus() = 0;

    /// The last status the receiver reported; none before the first or after "none".
    const std::optional<MediaStatus>& mediaStatus() const { return status_; }
    /// Whether the media the receiver reports is a live stream.
    bool isPlayingLiveStream() const;

    void addListener(const std::shared_ptr<RemoteMediaClientListener>& listener) {
        listeners_.add(listener);
    }
    void removeListener(const RemoteMediaClientListener* listener) { listeners_.remove(listener); }
    bool hasListener(const RemoteMediaClientListener* listener) const {
        return listeners_.contains(listener);
    }

protected:
    /// For the library: stores the receiver's new status and tells every listener.
    void updateMediaStatus(std::optional<MediaStatus> status);

private:
    std::optional<MediaStatus> status_;
    WeakListeners<RemoteMediaClientListener> listeners_;
};

} // namespace zel::platform::cast
