#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zel::platform::av {

/// Fetches from the origin what the media proxy serves the pipeline, with the libcurl loader:
/// time-outs on connecting and on silence, redirects followed, a body shorter than its
/// Content-Length taken as a failure, and a bounded number of attempts per URL with a backoff
/// between them. A URL that failed for good is remembered: asked again, it fails at once
/// without reaching the origin. Calls block the calling server thread; `stop` ends every one
/// at once.
class OriginFetcher {
public:
    enum class Role { playlist, segment, key };

    /// Attempts per URL while it keeps failing: a dropped connection or a passing 5xx of an
    /// edge server is common and one retry covers it, two failures in a row of one URL are
    /// rare, a third means the origin is at fault. With the backoff below, a URL that fails
    /// fast ends within a second, well inside what the demuxer holds ahead.
    static constexpr int kAttempts = 3;
    static constexpr double kFirstBackoffSeconds = 0.25;
    static constexpr double kConnectTimeoutSeconds = 2.0;
    /// Silence before the first byte of a reply or between two bytes of it.
    static constexpr double kStallTimeoutSeconds = 4.0;
    /// Every request of the pipeline is answered within this, whatever the origin does:
    /// hlsdemux2's HTTP session gives up on a silent server after 10 s, and a request it
    /// gives up on (or cancels) before the reply's headers came crashes 1.22's download
    /// helper. A URL not given up on yet is answered 504 and asked again by the demuxer.
    static constexpr double kRequestDeadlineSeconds = 8.0;
    static constexpr int kMaxRedirects = 5;

    struct Reply {
        int status = 200;
        std::string contentType;
        std::string contentRange;
        std::string body;
        /// Where the body was found, after redirects.
        std::string finalUrl;
    };
    struct Failure {
        MediaError error;
        /// The URL failed for good (or the fetcher stops); else only this request gave up.
        bool final = true;
        /// What the pipeline is answered: the origin's error status, 502 when no reply came,
        /// 504 when it timed out, 503 while stopping.
        int status = 502;
    };

    /// `requestDeadlineSeconds`: none leaves each request to the time-outs on connecting and on
    /// silence alone, for a demuxer that copes with a late answer.
    explicit OriginFetcher(std::optional<double> requestDeadlineSeconds = kRequestDeadlineSeconds);
    ~OriginFetcher();
    OriginFetcher(const OriginFetcher&) = delete;
    OriginFetcher& operator=(const OriginFetcher&) = delete;

    /// `range` is the pipeline's Range header, if any. A failure is final for this URL unless
    /// the fetcher is stopping.
    std::variant<Reply, Failure> fetch(const std::string& url, Role role, const std::string& range);
    std::optional<double> requestDeadline() const { return requestDeadline_; }
    /// Ends the fetches under way (they answer 503) and refuses new ones.
    void stop();
    /// The request that has waited longest for the origin, and for how long; for the
    /// watchdog's message.
    std::optional<std::pair<std::string, double>> longestWaiting() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::optional<double> requestDeadline_;
};

} // namespace zel::platform::av
