/*
 * Parses, resolves, takes apart and rebuilds URLs with the help of libcurl. Text first has to pass
 * the character rules of isRefusedInUrl; text with a scheme then goes through libcurl, and the
 * rest is split by hand. Both ways end in a UrlParts that is not changed afterwards and that the
 * accessors of Url read. The editing methods put new text behind the kept scheme and authority,
 * parse the result again and return a new Url. If that fails, they return the current URL or
 * nothing, depending on the method.
 */
#include "zel/platform/Url.hpp"

#include "zel/platform/PercentEncoding.hpp"

#include <algorithm>
#include <charconv>
#include <curl/curl.h>
#include <ostream>

namespace zel::platform {

namespace detail {

// The outcome of one parse. Path, query and fragment stay percent-encoded and come without their
// '?' and '#', so `rebuilt` can join them again. The host has lost the brackets of an IPv6
// literal, which `text` still has.
struct UrlParts {
    std::string text;
    bool absolute = false;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    // Where the path starts in `text`, so that the URL can be rebuilt around new parts.
    std::size_t pathOffset = 0;
};

} // namespace detail

using detail::UrlParts;

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Any scheme is welcome: custom schemes carry content keys and deep links.
constexpr unsigned int parseFlags = CURLU_NON_SUPPORT_SCHEME;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool mayStandInUrl(std::string_view text) {
    // Has to live across the loop: "a#b" passes, but the second '#' in "a#b#c" is refused.
    bool seenFragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isRefusedInUrl(text, i, seenFragment))
            return false;
    }
    return true;
}

// True when the text starts with "scheme:", which makes it absolute (RFC 3986, 3.1).
bool hasScheme(std::string_view text) {
    // "a/b:c" has no scheme, because the slash ends the scan before the colon is reached; "1a:b"
    // fails on its first character.
    if (text.empty() || !isAsciiLetter(text[0])) {
        return false;
    }
    for (char c : text.substr(1)) {
        if (c == ':') {
            return true;
        }
        bool schemeCharacter =
            isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeCharacter) {
            return false;
        }
    }
    return false;
}

std::optional<int> parsePort(std::string_view text) {
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars accepts a minus sign and stops quietly at the first non-digit, hence the extra
    // tests. "80" gives 80; "", "80a", "-1" and "65536" give nothing.
    if (error != std::errc{} || end != text.data() + text.size() || port < 0 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

std::string withoutBrackets(std::string host) {
    // "[::1]" becomes "::1"; other hosts pass through unchanged.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

std::optional<std::string> curlPart(CURLU* handle, CURLUPart part) {
    char* value = nullptr;
    // libcurl reports an absent part as an error code, which becomes nullopt here. The string it
    // allocates is copied and then has to go back through curl_free.
    if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string result(value);
    curl_free(value);
    return result;
}

// Copies what the handle holds into parts that no longer depend on it; the handle stays with the
// caller. Returns null when libcurl cannot write the URL or writes one that is refused below.
std::shared_ptr<const UrlParts> partsOf(CURLU* handle) {
    auto text = curlPart(handle, CURLUPART_URL);
    if (!text) {
        return nullptr;
    }
    // libcurl decodes escapes in a host ("h%AE" becomes a raw byte): what it writes must
    // still be a URL by our own rules, or a parsed URL's text would not parse again.
    if (!mayStandInUrl(*text)) {
        return nullptr;
    }
    auto parts = std::make_shared<UrlParts>();
    parts->text = std::move(*text);
    parts->absolute = true;
    parts->scheme = curlPart(handle, CURLUPART_SCHEME);
    if (auto host = curlPart(handle, CURLUPART_HOST)) {
        parts->host = withoutBrackets(std::move(*host));
    }
    if (auto port = curlPart(handle, CURLUPART_PORT)) {
        parts->port = parsePort(*port);
    }
    parts->path = curlPart(handle, CURLUPART_PATH).value_or("");
    parts->query = curlPart(handle, CURLUPART_QUERY);
    // A lone '?' counts as no query, and parseRelative treats it the same way.
    if (parts->query && parts->query->empty()) {
        parts->query.reset();
    }
    parts->fragment = curlPart(handle, CURLUPART_FRAGMENT);
    // libcurl writes every URL it accepts as "scheme://authority/path...".
    auto authorityStart = parts->text.find("://");
    auto pathStart = authorityStart == std::string::npos
                         ? std::string::npos
                         : parts->text.find_first_of("/?#", authorityStart + 3);
    parts->pathOffset = pathStart == std::string::npos ? parts->text.size() : pathStart;
    return parts;
}

CurlUrl curlHandle(const std::string& text) {
    CurlUrl handle(curl_url());
    // An empty handle stands for both failures, no memory and a text that libcurl refuses.
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), parseFlags) != CURLUE_OK) {
        return nullptr;
    }
    return handle;
}

std::shared_ptr<const UrlParts> parseAbsolute(std::string_view text) {
    auto handle = curlHandle(std::string(text));
    return handle ? partsOf(handle.get()) : nullptr;
}

// Cuts from the back: the fragment first, since it may contain '?', then the query, since it may
// contain '/', then authority and path. "//h:8080/a?x=1#f" gives host "h", port 8080, path "/a",
// query "x=1", fragment "f" and a pathOffset of 8. Null is returned only for a bad port.
std::shared_ptr<const UrlParts> parseRelative(std::string_view text) {
    auto parts = std::make_shared<UrlParts>();
    parts->text = std::string(text);
    std::string_view rest = text;
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts->fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        if (question + 1 < rest.size()) {
            parts->query = std::string(rest.substr(question + 1));
        }
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        auto authorityEnd = rest.find('/', 2);
        auto authority = rest.substr(
            2, authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - 2);
        // User information is left out of the host but remains in `text`.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            authority = authority.substr(at + 1);
        }
        auto colon = authority.rfind(':');
        // A ']' after the last colon means that the colon is inside an IPv6 literal, as in
        // "[::1]". In "[::1]:80" the last colon follows the bracket and starts the port.
        if (colon != std::string_view::npos &&
            authority.find(']', colon) == std::string_view::npos) {
            auto port = parsePort(authority.substr(colon + 1));
            if (!port) {
                return nullptr;
            }
            parts->port = port;
            authority = authority.substr(0, colon);
        }
        parts->host = withoutBrackets(std::string(authority));
        // `rest` has so far been shortened only at its end, so this index is valid in `text` as
        // well.
        parts->pathOffset = authorityEnd == std::string_view::npos ? rest.size() : authorityEnd;
        rest = rest.substr(parts->pathOffset);
    }
    parts->path = std::string(rest);
    return parts;
}

// Separators inside a name or value are escaped: "a&b" with "1=2" gives "a%26b=1%3D2". No value
// gives the bare name, and an empty value gives the name followed by '='.
std::string encodedQueryItem(const std::string& name, const std::optional<std::string>& value) {
    std::string item = percentEncode(name, CharacterSet::urlQueryValueAllowed);
    if (value) {
        item += '=';
        item += percentEncode(*value, CharacterSet::urlQueryValueAllowed);
    }
    return item;
}

// The URL with its path, query and fragment replaced. Parts are not set one by one through
// libcurl, which would rewrite their escapes in lower case.
std::shared_ptr<const UrlParts> rebuilt(const UrlParts& parts, const std::string& path,
                                        const std::optional<std::string>& query,
                                        const std::optional<std::string>& fragment) {
    // Keeps all that comes before the path as it stands. The new parts have to be encoded already
    // and come without '?' or '#' in front.
    std::string text = parts.text.substr(0, parts.pathOffset) + path;
    if (query) {
        text += '?' + *query;
    }
    if (fragment) {
        text += '#' + *fragment;
    }
    // Parsing again derives every field and pathOffset from the new text, so they cannot disagree
    // with it. The result is null when the text is not accepted.
    return parts.absolute ? parseAbsolute(text) : parseRelative(text);
}

} // namespace

Url::Url(std::shared_ptr<const UrlParts> parts) : parts_(std::move(parts)) {}

std::optional<Url> Url::parse(std::string_view text) {
    // Empty text is refused here, while the overload with a base accepts it as a reference to the
    // base itself.
    if (text.empty() || !mayStandInUrl(text)) {
        return std::nullopt;
    }
    auto parts = hasScheme(text) ? parseAbsolute(text) : parseRelative(text);
    if (!parts) {
        return std::nullopt;
    }
    return Url(std::move(parts));
}

std::optional<Url> Url::parse(std::string_view relative, const Url& base) {
    if (!mayStandInUrl(relative)) {
        return std::nullopt;
    }
    // A reference with its own scheme does not need the base, so even a relative base is accepted
    // for it.
    if (hasScheme(relative)) {
        return parse(relative);
    }
    if (!base.isAbsolute()) {
        return std::nullopt;
    }
    const auto& baseParts = *base.parts_;
    // libcurl resolves an empty or fragment-only reference against the base's directory;
    // RFC 3986 keeps the whole base and changes only the fragment.
    std::shared_ptr<const UrlParts> parts;
    if (relative.empty() || relative.front() == '#') {
        auto fragment =
            relative.empty() ? std::nullopt : std::optional(std::string(relative.substr(1)));
        parts = rebuilt(baseParts, baseParts.path, baseParts.query, fragment);
    } else if (auto handle = curlHandle(baseParts.text);
               handle && curl_url_set(handle.get(), CURLUPART_URL, std::string(relative).c_str(),
                                      parseFlags) == CURLUE_OK) {
        // Resolution can leave a text that reads differently when parsed on its own (an
        // escaped host decoded into a number, say); the URL is what that text parses to.
        if (auto resolved = partsOf(handle.get()))
            parts = parseAbsolute(resolved->text);
    }
    if (!parts) {
        return std::nullopt;
    }
    return Url(std::move(parts));
}

bool Url::isAbsolute() const {
    return parts_->absolute;
}
bool Url::isWebAddress(std::string_view text) {
    if (text.empty() || !mayStandInUrl(text) || !hasScheme(text)) {
        return false;
    }
    // libcurl writes the scheme in lower case, and that is what the parsed URL would hold.
    const auto scheme = text.substr(0, text.find(':'));
    // Setting bit 0x20 lower-cases ASCII letters. hasScheme has already limited the rest to
    // digits, '+', '-' and '.', which have that bit set and stay as they are.
    const auto named = [&](std::string_view web) {
        return scheme.size() == web.size() &&
               std::equal(scheme.begin(), scheme.end(), web.begin(),
                          [](char a, char b) { return (a | 0x20) == b; });
    };
    if (!named("http") && !named("https")) {
        return false;
    }
    // The same acceptance as `parse`: libcurl takes the text, and what it writes back is
    // still a URL by our rules (see partsOf). Of what it writes, only the host can differ from
    // the text (libcurl decodes its escapes), and reading the host alone spares writing the
    // whole URL.
    auto handle = curlHandle(std::string(text));
    if (!handle) {
        return false;
    }
    auto host = curlPart(handle.get(), CURLUPART_HOST);
    return host && mayStandInUrl(*host);
}

bool Url::isWebAddress() const {
    // Lower case is enough, as libcurl has normalised the scheme. A relative URL has none and
    // gives false.
    return parts_->scheme == "http" || parts_->scheme == "https";
}
// For a relative URL this is the relative text itself, not resolved against anything.
const std::string& Url::absoluteString() const {
    return parts_->text;
}
const std::optional<std::string>& Url::scheme() const {
    return parts_->scheme;
}
const std::optional<std::string>& Url::host() const {
    return parts_->host;
}
std::optional<int> Url::port() const {
    return parts_->port;
}
const std::string& Url::path() const {
    return parts_->path;
}
const std::optional<std::string>& Url::query() const {
    return parts_->query;
}
const std::optional<std::string>& Url::fragment() const {
    return parts_->fragment;
}

// Trailing slashes are ignored and the result is decoded: "/a/b%20c/" gives "b c", while "/" stays
// "/". If decoding fails, the raw component is returned.
std::string Url::lastPathComponent() const {
    std::string_view path = parts_->path;
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (auto slash = path.rfind('/'); slash != std::string_view::npos && path.size() > 1) {
        path = path.substr(slash + 1);
    }
    return percentDecode(path).value_or(std::string(path));
}

std::string Url::pathExtension() const {
    auto component = lastPathComponent();
    auto dot = component.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" gives "", "a.tar.gz" gives
    // "gz".
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return component.substr(dot + 1);
}

// "a=1&&b&c=" gives three items: a with "1", b without a value and c with an empty one. Only the
// first '=' separates, so "a=b=c" has the value "b=c". A name or value that does not decode is
// returned raw.
std::vector<QueryItem> Url::queryItems() const {
    std::vector<QueryItem> items;
    if (!parts_->query) {
        return items;
    }
    std::string_view rest = *parts_->query;
    while (!rest.empty()) {
        auto ampersand = rest.find('&');
        auto segment = rest.substr(0, ampersand);
        rest =
            ampersand == std::string_view::npos ? std::string_view{} : rest.substr(ampersand + 1);
        if (segment.empty()) {
            continue;
        }
        QueryItem item;
        auto equals = segment.find('=');
        auto name = segment.substr(0, equals);
        item.name = percentDecode(name).value_or(std::string(name));
        if (equals != std::string_view::npos) {
            auto value = segment.substr(equals + 1);
            item.value = percentDecode(value).value_or(std::string(value));
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Takes the query as already encoded; nullopt removes it. If the new text does not parse, the URL
// comes back unchanged, so a caller sees no error.
Url Url::withRawQuery(const std::optional<std::string>& query) const {
    auto parts = rebuilt(*parts_, parts_->path, query, parts_->fragment);
    return parts ? Url(std::move(parts)) : *this;
}

Url Url::withQueryItems(const std::vector<QueryItem>& items) const {
    std::string query;
    for (const auto& item : items) {
        if (!query.empty()) {
            query += '&';
        }
        query += encodedQueryItem(item.name, item.value);
    }
    // An empty list removes the query altogether.
    return withRawQuery(query.empty() ? std::nullopt : std::optional(query));
}

Url Url::appendingQueryItem(const std::string& name,
                            const std::optional<std::string>& value) const {
    auto item = encodedQueryItem(name, value);
    // Existing items keep their exact text, as only the new one is encoded: "x=%2f" plus y and "1"
    // gives "x=%2f&y=1".
    return withRawQuery(parts_->query ? *parts_->query + '&' + item : item);
}

std::optional<Url> Url::appendingPercentEncodedQueryItem(std::string_view item) const {
    // An '&' would split the item in two and a '#' would start the fragment. The item keeps the
    // escapes it comes with, where appendingQueryItem would encode each '%' again.
    if (!mayStandInUrl(item) || item.find_first_of("#&") != std::string_view::npos) {
        return std::nullopt;
    }
    auto query = parts_->query ? *parts_->query + '&' + std::string(item) : std::string(item);
    auto parts = rebuilt(*parts_, parts_->path, query, parts_->fragment);
    if (!parts) {
        return std::nullopt;
    }
    return Url(std::move(parts));
}

Url Url::appendingPathComponent(const std::string& component) const {
    // Slashes are allowed in this set, so "b/c" adds two path segments; '?' and '#' are escaped
    // and cannot end the path.
    auto encoded = percentEncode(component, CharacterSet::urlPathAllowed);
    std::string path = parts_->path;
    if (!path.empty()) {
        if (path.back() != '/') {
            path += '/';
        }
        // Leaves exactly one slash at the joint: "/a" and "/b c" give "/a/b%20c". For an empty
        // component or one of slashes alone, npos erases it all, and "/a" becomes "/a/".
        encoded.erase(0, encoded.find_first_not_of('/'));
    }
    path += encoded;
    auto parts = rebuilt(*parts_, path, parts_->query, parts_->fragment);
    return parts ? Url(std::move(parts)) : *this;
}

std::ostream& operator<<(std::ostream& out, const Url& url) {
    return out << url.absoluteString();
}

} // namespace zel::platform
