#pragma once

#include "zel/platform/Url.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace zel::platform::av {

/// Rewrites an HLS playlist fetched from `base` so that a local proxy stays in its path:
/// playlists it names (variants, renditions, I-frame playlists) and keys of any scheme but
/// http and https go to the proxy, through `playlistUrl` and `keyUrl`; segments, init
/// sections and http(s) keys become absolute URLs of the origin, handed to `resourceUrl`
/// when given (the proxy carries them too), else left to go to the origin directly.
/// Everything else stays as written. Never fails: a URI that cannot be resolved is kept.
class HlsPlaylistRewriter {
public:
    using UrlMaker = std::function<std::string(const std::string& absoluteUrl)>;

    /// `isKey`: the resource is a key served over http(s).
    using ResourceUrlMaker = std::function<std::string(const std::string& absoluteUrl, bool isKey)>;

    HlsPlaylistRewriter(UrlMaker playlistUrl, UrlMaker keyUrl, ResourceUrlMaker resourceUrl = {})
        : playlistUrl_(std::move(playlistUrl)), keyUrl_(std::move(keyUrl)),
          resourceUrl_(std::move(resourceUrl)) {}

    std::string rewrite(std::string_view playlist, const Url& base) const;

private:
    enum class Kind { playlist, resource, key };
    std::string rewriteUri(const std::string& uri, const Url& base, Kind kind) const;
    std::string rewriteUriAttribute(std::string_view line, const Url& base, Kind kind) const;

    UrlMaker playlistUrl_;
    UrlMaker keyUrl_;
    ResourceUrlMaker resourceUrl_;
};

} // namespace zel::platform::av
