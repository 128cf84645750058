#include "HlsPlaylistRewriter.hpp"

namespace zel::platform::av {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isHttp(const Url& url) {
    return url.isWebAddress();
}

} // namespace

std::string HlsPlaylistRewriter::rewriteUri(const std::string& uri, const Url& base,
                                            Kind kind) const {
    auto absolute = Url::parse(uri, base);
    if (!absolute || !absolute->scheme())
        return uri;
    // A key of another scheme travels as written: its content id is the loader's business.
    if (kind == Kind::key && !isHttp(*absolute))
        return keyUrl_(uri);
    if (!isHttp(*absolute))
        return uri;
    if (kind == Kind::playlist)
        return playlistUrl_(absolute->absoluteString());
    if (resourceUrl_)
        return resourceUrl_(absolute->absoluteString(), kind == Kind::key);
    return absolute->absoluteString();
}

std::string HlsPlaylistRewriter::rewriteUriAttribute(std::string_view line, const Url& base,
                                                     Kind kind) const {
    // Attribute names are upper case and stand after ':' or ','; "URI" must not match the end
    // of another name.
    std::size_t at = 0;
    while ((at = line.find("URI=\"", at)) != std::string_view::npos) {
        if (at > 0 && line[at - 1] != ':' && line[at - 1] != ',') {
            at += 5;
            continue;
        }
        const std::size_t start = at + 5;
        const std::size_t end = line.find('"', start);
        if (end == std::string_view::npos)
            break;
        const std::string uri(line.substr(start, end - start));
        return std::string(line.substr(0, start)) + rewriteUri(uri, base, kind) +
               std::string(line.substr(end));
    }
    return std::string(line);
}

std::string HlsPlaylistRewriter::rewrite(std::string_view playlist, const Url& base) const {
    std::string out;
    out.reserve(playlist.size() + playlist.size() / 2);
    bool nextIsPlaylist = false;
    while (!playlist.empty()) {
        const std::size_t newline = playlist.find('\n');
        std::string_view line = playlist.substr(0, newline);
        playlist =
            newline == std::string_view::npos ? std::string_view() : playlist.substr(newline + 1);
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        if (carriageReturn)
            line.remove_suffix(1);

        if (line.empty()) {
            out += line;
        } else if (line.front() == '#') {
            if (startsWith(line, "#EXT-X-STREAM-INF:"))
                nextIsPlaylist = true;
            if (startsWith(line, "#EXT-X-MEDIA:") || startsWith(line, "#EXT-X-I-FRAME-STREAM-INF:"))
                out += rewriteUriAttribute(line, base, Kind::playlist);
            else if (startsWith(line, "#EXT-X-KEY:") || startsWith(line, "#EXT-X-SESSION-KEY:"))
                out += rewriteUriAttribute(line, base, Kind::key);
            else if (startsWith(line, "#EXT-X-MAP:"))
                out += rewriteUriAttribute(line, base, Kind::resource);
            else
                out += line;
        } else {
            out += rewriteUri(std::string(line), base,
                              nextIsPlaylist ? Kind::playlist : Kind::resource);
            nextIsPlaylist = false;
        }
        if (carriageReturn)
            out += '\r';
        if (newline != std::string_view::npos)
            out += '\n';
    }
    return out;
}

} // namespace zel::platform::av
