#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace zel::platform::av {

class AssetResourceLoader;
class AssetResourceLoadingRequest;

/// The content keys of one item. hlsdemux2 fetches keys itself and knows no custom key scheme:
/// the media proxy points such a key at its key endpoint, and a request there becomes a
/// content-key request of the asset's resource loader here, whose answer (a ClearKey key set)
/// yields the 16 key bytes for the demuxer. Keys live only in memory: never on disk, never in
/// the log.
///
/// hlsdemux2 asks for a playlist's key only once it holds the first segment: the one key a
/// playlist names is asked for as the playlist is served (`askAhead`), so that the exchange
/// runs alongside that download, and the demuxer's first request for it waits for that one
/// instead of starting another. A key asked ahead and never asked for by the demuxer is given
/// up once the exchange stops. Thread-safe: the proxy's server threads call it.
class ContentKeyExchange {
public:
    using Data = std::vector<std::uint8_t>;

    /// A key that could not be had.
    struct Failure {
        MediaError error;
        /// Whether it is a failure of the stream only while the proxy serves: nothing answering
        /// keys may just mean that the player let go of the asset as it stops.
        bool onlyWhileServing = false;
    };
    /// The exchange stopped while the key was waited for: no failure of the stream.
    struct GivenUp {};
    using Answer = std::variant<Data, Failure, GivenUp>;

    /// `loader` answers the keys (none: every key fails); a key not answered within `wait`
    /// fails.
    ContentKeyExchange(std::weak_ptr<AssetResourceLoader> loader,
                       std::chrono::steady_clock::duration wait);
    ~ContentKeyExchange();
    ContentKeyExchange(const ContentKeyExchange&) = delete;
    ContentKeyExchange& operator=(const ContentKeyExchange&) = delete;

    /// The key URIs a playlist names, as it is served.
    void askAhead(const std::vector<std::string>& keyUris);
    /// The key for the demuxer's request of `uri`; waits for its exchange.
    Answer key(const std::string& uri);
    /// Wakes every request waiting for a key, and gives up the keys asked ahead that the
    /// demuxer never asked for. Does not wait.
    void stop();

private:
    struct Shared;
    struct KeyState;
    /// One content-key request of the resource loader and what its answer is waited on with.
    struct Pending {
        std::shared_ptr<AssetResourceLoadingRequest> request;
        std::shared_ptr<KeyState> state;
    };
    Pending makeRequest(const std::string& uri) const;

    std::weak_ptr<AssetResourceLoader> loader_;
    const std::chrono::steady_clock::duration wait_;
    std::shared_ptr<Shared> shared_;
    // Guarded by the shared mutex: key URIs an exchange was started for, and the exchanges
    // started ahead of the demuxer's request, until it comes.
    std::set<std::string> asked_;
    std::map<std::string, Pending> ahead_;
};

} // namespace zel::platform::av
