#pragma once

#include "HlsVariables.hpp"

#include "zel/platform/Url.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace zel::platform::av {

/// Rewrites an HLS playlist fetched from `base` so that a local proxy stays in its path. Every
/// URI the playlist names comes out absolute: the URI lines after EXTINF and EXT-X-STREAM-INF
/// and the URIs of EXT-X-KEY, EXT-X-SESSION-KEY, EXT-X-MAP, EXT-X-MEDIA,
/// EXT-X-I-FRAME-STREAM-INF, EXT-X-SESSION-DATA, EXT-X-PART, EXT-X-PRELOAD-HINT,
/// EXT-X-RENDITION-REPORT and EXT-X-CONTENT-STEERING. Playlists it names (variants,
/// renditions, I-frame playlists, rendition reports) and keys of any scheme but http and https
/// go to the proxy, through `playlistUrl` and `keyUrl`; segments, parts, init sections, other
/// resources and http(s) keys become absolute URLs of the origin, handed to `resourceUrl` when
/// given (the proxy carries them too), else left to go to the origin directly.
///
/// A URI is read as the demuxer reads it: attribute lists as the format defines them (a
/// quoted value may hold commas; white space after a comma is passed over), variables of
/// EXT-X-DEFINE substituted, white space around a URI line dropped, and what a strict URL
/// parser refuses (spaces, non-ASCII bytes, a '%' that starts no escape, ...) percent-encoded
/// before it is resolved. Everything else stays as written, byte for byte. Never fails: a URI
/// that still cannot be resolved, or of another scheme, is kept as written.
class HlsPlaylistRewriter {
public:
    using UrlMaker = std::function<std::string(const std::string& absoluteUrl)>;

    /// `isKey`: the resource is a key served over http(s).
    using ResourceUrlMaker = std::function<std::string(const std::string& absoluteUrl, bool isKey)>;

    /// What the variables of a playlist are read from.
    struct VariableSources {
        /// The URL the playlist was asked for: QUERYPARAM definitions read its query.
        std::string loadedUrl;
        /// The variables of the multivariant playlist: IMPORT definitions read these.
        HlsVariables::Values multivariant;
    };

    struct Rewritten {
        std::string playlist;
        /// The playlist lists variants.
        bool multivariant = false;
        /// The variables it defines: those its media playlists may import.
        HlsVariables::Values variables;
    };

    HlsPlaylistRewriter(UrlMaker playlistUrl, UrlMaker keyUrl, ResourceUrlMaker resourceUrl = {})
        : playlistUrl_(std::move(playlistUrl)), keyUrl_(std::move(keyUrl)),
          resourceUrl_(std::move(resourceUrl)) {}

    /// The playlist was asked for by `base` and imports nothing.
    std::string rewrite(std::string_view playlist, const Url& base) const;
    Rewritten rewrite(std::string_view playlist, const Url& base,
                      const VariableSources& sources) const;

    /// What a URI names, which tells where it is sent.
    enum class Kind { playlist, resource, key };

private:
    std::string rewriteUri(const std::string& uri, const Url& base, Kind kind) const;
    /// `line` with the attribute list from `listStart` on rewritten: the value of
    /// `uriAttribute` (if any) as a URI of `kind`, variables substituted.
    std::string rewriteAttributes(std::string_view line, std::size_t listStart,
                                  std::string_view uriAttribute, Kind kind, const Url& base,
                                  const HlsVariables& variables) const;

    UrlMaker playlistUrl_;
    UrlMaker keyUrl_;
    ResourceUrlMaker resourceUrl_;
};

} // namespace zel::platform::av
