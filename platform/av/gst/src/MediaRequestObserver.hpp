#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform::av {

/// Hears, on the media proxy's server threads, what becomes of each request it serves: for
/// those that follow the pipeline's downloads. Every call may come from several threads at once.
class MediaRequestObserver {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind { playlist, segment, key };

    struct Request {
        /// Tells the proxy's requests apart.
        std::uint64_t id = 0;
        Kind kind = Kind::segment;
        /// What it asks of the origin (absolute): a playlist's only when it is an http(s) URL,
        /// a segment's whenever it is a URL, a key's as its playlist named it. Empty otherwise.
        std::string url;
    };

    virtual ~MediaRequestObserver() = default;

    /// A request is being served.
    virtual void requestStarted(const Request&) {}
    /// The segments (absolute origin URLs) the media playlist `request` answers with lists; the
    /// last one ends the stream when the playlist `ended`.
    virtual void playlistListed(const Request& /*request*/,
                                const std::vector<std::string>& /*segments*/, bool /*ended*/) {}
    /// The reply to a segment request is ready, its content or its failure: it goes out once
    /// this returns, which must be by `answerBy` (the bound the proxy answers within).
    virtual void replyReady(const Request& /*request*/, Clock::time_point /*answerBy*/) {}
    /// The request's reply is made and goes out now.
    virtual void requestEnded(const Request&) {}
    /// A reply was written out to the end. `url`: the origin URL its request named, as it
    /// named it (empty when none).
    virtual void replyWritten(const std::string& /*url*/) {}
    /// The proxy stops serving: from now on everything is answered at once, so nothing may
    /// hold a reply back any more.
    virtual void stopping() {}
};

} // namespace zel::platform::av
