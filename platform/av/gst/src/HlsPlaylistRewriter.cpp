/*
 * Rewrites a playlist line by line so that the URIs the demuxer would follow go through the
 * rewriter's URL callbacks, with variables substituted on the way. A first pass settles whether
 * the playlist is multivariant and reads its variables; the second sends tag lines to
 * rewriteAttributes and URI lines to rewriteUri, which picks the callback by kind. Whatever is not
 * replaced, line endings included, is copied through as it stood.
 */
#include "HlsPlaylistRewriter.hpp"

#include "HlsAttributeList.hpp"

#include "zel/platform/PercentEncoding.hpp"

#include <array>
#include <optional>

namespace zel::platform::av {

namespace {

using Kind = HlsPlaylistRewriter::Kind;

/// A tag whose attribute list the rewriter reads: for the URI it names, and for the variables
/// its quoted and hexadecimal values may refer to.
struct AttributeTag {
    // Ends with the ':' so that #EXT-X-MEDIA: does not match #EXT-X-MEDIA-SEQUENCE:, and so that
    // its length is where the attribute list starts.
    std::string_view prefix;
    /// The attribute holding a URI; empty when the tag names none.
    std::string_view uriAttribute;
    // Has no effect in a row whose uriAttribute is empty.
    Kind kind = Kind::resource;
};

// The size must match the number of rows: a spare row would have an empty prefix, which startsWith
// finds in every line.
constexpr std::array<AttributeTag, 14> kAttributeTags{{
    {"#EXT-X-KEY:", "URI", Kind::key},
    {"#EXT-X-SESSION-KEY:", "URI", Kind::key},
    {"#EXT-X-MAP:", "URI", Kind::resource},
    {"#EXT-X-PART:", "URI", Kind::resource},
    {"#EXT-X-PRELOAD-HINT:", "URI", Kind::resource},
    {"#EXT-X-SESSION-DATA:", "URI", Kind::resource},
    {"#EXT-X-CONTENT-STEERING:", "SERVER-URI", Kind::resource},
    {"#EXT-X-MEDIA:", "URI", Kind::playlist},
    {"#EXT-X-I-FRAME-STREAM-INF:", "URI", Kind::playlist},
    {"#EXT-X-RENDITION-REPORT:", "URI", Kind::playlist},
    {"#EXT-X-STREAM-INF:", "", Kind::playlist},
    {"#EXT-X-DATERANGE:", "", Kind::resource},
    {"#EXT-X-SKIP:", "", Kind::resource},
    {"#EXT-X-START:", "", Kind::resource},
}};

// A text shorter than the prefix simply compares unequal, since substr stops at the end.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

/// The scheme `uri` starts with, in lower case; none for a relative reference.
std::optional<std::string> schemeOf(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = uri[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return std::nullopt;
        scheme += static_cast<char>(letter && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

bool isWebScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// A tag counts only at the start of the playlist or right after a newline, so the same text inside
// a value or a URI does not make a playlist multivariant.
bool isMultivariant(std::string_view playlist) {
    for (auto tag :
         {std::string_view("#EXT-X-STREAM-INF:"), std::string_view("#EXT-X-I-FRAME-STREAM-INF:")}) {
        for (auto at = playlist.find(tag); at != std::string_view::npos;
             at = playlist.find(tag, at + 1))
            if (at == 0 || playlist[at - 1] == '\n')
                return true;
    }
    return false;
}

const AttributeTag* attributeTagOf(std::string_view line) {
    for (const auto& tag : kAttributeTags)
        if (startsWith(line, tag.prefix))
            return &tag;
    return nullptr;
}

} // namespace

std::string HlsPlaylistRewriter::rewriteUri(const std::string& uri, const Url& base,
                                            Kind kind) const {
    if (uri.empty())
        return uri;
    // A key of another scheme travels as written, whether or not it reads as a URL: its
    // content id is the loader's business.
    if (const auto scheme = schemeOf(uri); kind == Kind::key && scheme && !isWebScheme(*scheme))
        return keyUrl_(uri);
    // Relative references are resolved against `base` here. What does not parse, or is no web
    // address, goes back exactly as it came in.
    auto absolute = Url::parse(escapedForUrl(uri), base);
    if (!absolute || !absolute->scheme() || !absolute->isWebAddress())
        return uri;
    if (kind == Kind::playlist)
        return playlistUrl_(absolute->absoluteString());
    if (resourceUrl_)
        return resourceUrl_(absolute->absoluteString(), kind == Kind::key);
    // Without a resource callback the URI still becomes absolute, so it no longer depends on the
    // address the rewritten playlist is loaded from.
    return absolute->absoluteString();
}

// Splices new values into the line and copies the text between them, so names, quotes and spacing
// survive. `copied` marks how much of the original line is already in `out`; this relies on the
// attributes arriving in text order. For #EXT-X-KEY:METHOD=AES-128,URI="k" the list starts at 11
// and the URI value at 20 within it, so characters 0 to 30 are copied, the new URI is added, and
// the copy resumes at 32 with the closing quote.
std::string HlsPlaylistRewriter::rewriteAttributes(std::string_view line, std::size_t listStart,
                                                   std::string_view uriAttribute, Kind kind,
                                                   const Url& base,
                                                   const HlsVariables& variables) const {
    std::string out;
    out.reserve(line.size() * 2);
    std::size_t copied = 0;
    for (const auto& attribute : parseHlsAttributeList(line.substr(listStart))) {
        const bool isUri = !uriAttribute.empty() && attribute.name == uriAttribute;
        // Variables stand in quoted and hexadecimal values only.
        const bool substitutes = attribute.quoted || startsWith(attribute.value, "0x") ||
                                 startsWith(attribute.value, "0X");
        if (!isUri && !substitutes)
            continue;
        // Substitution comes before the URI is rewritten, because a variable may hold the part
        // that makes it absolute.
        std::string value = variables.substitute(attribute.value);
        if (isUri)
            value = rewriteUri(value, base, kind);
        const std::size_t at = listStart + attribute.valueOffset;
        out.append(line.substr(copied, at - copied));
        out += value;
        copied = at + attribute.value.size();
    }
    // Copies the whole line when no attribute was replaced.
    out.append(line.substr(copied));
    return out;
}

std::string HlsPlaylistRewriter::rewrite(std::string_view playlist, const Url& base) const {
    // Takes `base` as the loaded address too, and passes no variables from a multivariant
    // playlist.
    return rewrite(playlist, base, {base.absoluteString(), {}}).playlist;
}

HlsPlaylistRewriter::Rewritten HlsPlaylistRewriter::rewrite(std::string_view playlist,
                                                            const Url& base,
                                                            const VariableSources& sources) const {
    Rewritten result;
    // Needed first, because reading the variables depends on the type of playlist.
    result.multivariant = isMultivariant(playlist);
    const auto variables =
        HlsVariables::read(playlist, result.multivariant, sources.loadedUrl, sources.multivariant);
    result.variables = variables.values();
    auto& out = result.playlist;
    out.reserve(playlist.size() + playlist.size() / 2);
    // Tells whether the coming URI line names a playlist, as after #EXT-X-STREAM-INF, or a
    // resource, as after #EXTINF.
    bool nextIsPlaylist = false;
    // The demuxer takes a line for a URI only after the tag that describes it (a segment's
    // duration, a variant's attributes) and drops any other: such a line stays as written.
    bool expectingUri = false;
    while (!playlist.empty()) {
        const std::size_t newline = playlist.find('\n');
        std::string_view line = playlist.substr(0, newline);
        playlist =
            newline == std::string_view::npos ? std::string_view() : playlist.substr(newline + 1);
        // The carriage return is set aside so that it does not end up in a URI or an attribute
        // value, and is put back after the line.
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        if (carriageReturn)
            line.remove_suffix(1);

        if (!line.empty() && line.front() == '#') {
            if (startsWith(line, "#EXT-X-STREAM-INF:"))
                nextIsPlaylist = expectingUri = true;
            else if (startsWith(line, "#EXTINF:"))
                expectingUri = true;
            if (const auto* tag = attributeTagOf(line))
                out += rewriteAttributes(line, tag->prefix.size(), tag->uriAttribute, tag->kind,
                                         base, variables);
            else
                out += line;
        } else if (const auto uri = trimmedHlsBlanks(line); uri.empty() || !expectingUri) {
            // The flags stay as they are, so a blank line between a tag and its URI does not lose
            // the URI.
            out += line;
        } else {
            out += rewriteUri(variables.substitute(uri), base,
                              nextIsPlaylist ? Kind::playlist : Kind::resource);
            // One tag announces one URI: a second URI line in a row is copied as written.
            nextIsPlaylist = expectingUri = false;
        }
        if (carriageReturn)
            out += '\r';
        // A last line without a newline gets none, so the text ends as the original did.
        if (newline != std::string_view::npos)
            out += '\n';
    }
    return result;
}

} // namespace zel::platform::av
