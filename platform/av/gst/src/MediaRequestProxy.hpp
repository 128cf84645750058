#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zel::platform::av {

class AssetResourceLoader;
class MediaRequestObserver;
struct GstWorkarounds;

/// Stands between hlsdemux2 and the origin for every item: an HTTP server on 127.0.0.1, on
/// threads of its own, through which the stream's playlists (rewritten by HlsPlaylistRewriter,
/// live refreshes included), segments and keys pass, fetched by an OriginFetcher with our
/// libcurl loader. The demuxer thus only ever talks to a server that answers completely and
/// promptly: an origin that fails, resets or stalls becomes a complete HTTP error reply once
/// the fetcher gave up on the URL, and the owner hears which URL failed and how.
///
/// hlsdemux2 fetches keys itself and knows no custom key scheme: a key URI of another scheme
/// than http(s) points at its key endpoint, whose requests a ContentKeyExchange answers from
/// the asset's resource loader. A key that cannot be had (refused, late, not answered by
/// anyone, failed or malformed at the origin) is reported to the owner when the demuxer asks
/// for it, and the demuxer gets bytes that decrypt nothing: hlsdemux2 cannot take a key
/// download that failed.
///
/// What becomes of each request is told to the observers added (MediaRequestObserver).
///
/// Every URL it serves starts with a random path of its own, so that no other local process
/// can fetch keys through it.
class MediaRequestProxy {
public:
    struct Failure {
        MediaError error;
        /// For a segment of an on-demand stream, where in the item it starts: the demuxer
        /// reads well ahead, and what comes before the segment still plays.
        std::optional<double> segmentStart;
    };

    /// Starts serving `originUrl` (http or https); null when no local port could be bound.
    /// `loader` answers custom-scheme keys (none: such a key fails the stream). `onFailure`
    /// hears, on a server thread, of the first failure (a URL the origin failed for good, a key
    /// that was refused or unusable), and of each segment failing for good that starts earlier
    /// than the ones before. `workarounds` says how failed keys are answered and whether each
    /// request is answered within a bound (every workaround when not given).
    static std::shared_ptr<MediaRequestProxy> start(const std::string& originUrl,
                                                    std::weak_ptr<AssetResourceLoader> loader,
                                                    std::function<void(const Failure&)> onFailure);
    static std::shared_ptr<MediaRequestProxy> start(const std::string& originUrl,
                                                    std::weak_ptr<AssetResourceLoader> loader,
                                                    std::function<void(const Failure&)> onFailure,
                                                    const GstWorkarounds& workarounds);
    ~MediaRequestProxy();
    MediaRequestProxy(const MediaRequestProxy&) = delete;
    MediaRequestProxy& operator=(const MediaRequestProxy&) = delete;

    /// The URL the pipeline plays: the origin's playlist through this proxy.
    const std::string& entryUrl() const;
    /// Set once a URL failed for good or a key request was refused, failed or answered with
    /// no usable key: the first such failure that is no segment of an on-demand stream, else
    /// the earliest such segment, else the last request the fetcher gave up on.
    std::optional<Failure> failure() const;
    /// Where the latest segment of an on-demand stream answered starts: what the demuxer reads
    /// now, far ahead of the playhead.
    std::optional<double> readingAt() const;
    /// The request that has waited longest for the origin, and for how long.
    std::optional<std::pair<std::string, double>> longestWaiting() const;

    /// Where the pipeline prerolls from, while it does (none once it is done). Meanwhile
    /// segments of on-demand streams that start after that point are answered only once
    /// the preroll is done: GStreamer fails a state change under way on an element's error,
    /// and the demuxer reads far ahead, so a segment failing 10 s ahead (or holding no
    /// media) would keep the item from starting, though what comes before it plays. A
    /// failure waits at most for the request's answer bound, a segment that came at most 2 s.
    void setPrerolling(std::optional<double> from);

    /// From now on `observer` hears of every request served, on the server threads; it is held
    /// as long as the proxy, as a server thread may be inside one of its calls until then.
    void addObserver(std::shared_ptr<MediaRequestObserver> observer);

    /// Before the pipeline stops: requests waiting for the origin are answered (503) at once,
    /// and so is every request from now on, while the server still listens (a refused
    /// connection is as bad for hlsdemux2 as a cancelled request). Does not wait.
    void answerEverythingFromNowOn();
    /// Waits up to `seconds` until no request is being served any more.
    void waitForAnswers(double seconds);
    /// Stops the server on a thread of its own; requests waiting for the origin are answered
    /// (503) at once and keys being waited for are refused.
    static void stopAsync(std::shared_ptr<MediaRequestProxy> proxy);
    /// Waits until every proxy handed to `stopAsync` has stopped, at most `seconds`.
    static bool waitForStops(double seconds);
    static int pendingStops();

    struct Impl;

private:
    explicit MediaRequestProxy(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::platform::av
