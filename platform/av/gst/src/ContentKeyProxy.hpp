#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zel::platform::av {

class AssetResourceLoader;

/// Plays a protected stream for hlsdemux2, which fetches keys itself over HTTP and knows no
/// custom key scheme: an HTTP server on 127.0.0.1, on threads of its own, through which the
/// stream's playlists pass (rewritten by HlsPlaylistRewriter, live refreshes included) while
/// segments go straight to the origin. A key URI of another scheme than http(s) points at its
/// key endpoint; a request there becomes a content-key request of the asset's resource
/// loader, whose answer (a ClearKey key set) yields the 16 key bytes for the demuxer. The key
/// lives only in memory: it is never written to disk or to the log. A refused key is reported
/// to the owner at once, and the demuxer gets bytes that decrypt nothing.
///
/// Every URL it serves starts with a random path of its own, so that no other local process
/// can fetch keys through it.
class ContentKeyProxy {
public:
    /// Starts serving `originUrl` (http or https); null when no local port could be bound.
    /// `onKeyFailure` hears of the first key that was refused or unusable, on a server thread.
    static std::shared_ptr<ContentKeyProxy>
    start(const std::string& originUrl, std::weak_ptr<AssetResourceLoader> loader,
          std::function<void(const MediaError&)> onKeyFailure);
    ~ContentKeyProxy();
    ContentKeyProxy(const ContentKeyProxy&) = delete;
    ContentKeyProxy& operator=(const ContentKeyProxy&) = delete;

    /// The URL the pipeline plays: the origin's playlist through this proxy.
    const std::string& entryUrl() const;
    /// Set once a key request was refused, failed or answered with no usable key.
    std::optional<MediaError> keyFailure() const;

    /// Stops the server on a thread of its own (a request under way may take a while to
    /// end); keys being waited for are refused at once.
    static void stopAsync(std::shared_ptr<ContentKeyProxy> proxy);
    /// Waits until every proxy handed to `stopAsync` has stopped, at most `seconds`.
    static bool waitForStops(double seconds);
    static int pendingStops();

    struct Impl;

private:
    explicit ContentKeyProxy(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::platform::av
