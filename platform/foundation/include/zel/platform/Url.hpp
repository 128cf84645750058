#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform {

namespace detail {
struct UrlParts;
}

/// One `name[=value]` pair of a query, percent-decoded.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

/// An absolute URL (parsed by libcurl) or a relative reference (kept as its text). Immutable;
/// copies share the parsed parts.
class Url {
public:
    /// None for a text that is no URL. Nothing is escaped on the way in: a space, a control
    /// character, a non-ASCII byte, one of `"<>\^`{|}` or a malformed "%" escape anywhere makes
    /// the text no URL.
    static std::optional<Url> parse(std::string_view text);
    /// Resolves `relative` against `base`. An absolute `relative` stands on its own; a relative
    /// base can only take absolute references.
    static std::optional<Url> parse(std::string_view relative, const Url& base);

    bool isAbsolute() const;
    /// The scheme is http or https: the only addresses taken from outside input.
    bool isWebAddress() const;
    /// Whether `parse(text)` would give a web address, without building its parts: for
    /// checking addresses that are kept as text.
    static bool isWebAddress(std::string_view text);
    /// The text, normalised as libcurl normalises it ("http://h" becomes "http://h/", dot
    /// segments are removed); a relative reference exactly as given.
    const std::string& absoluteString() const;

    /// Lower-case scheme; none for a relative reference.
    const std::optional<std::string>& scheme() const;
    /// The host without the brackets of an IPv6 literal; none when the URL has no authority.
    const std::optional<std::string>& host() const;
    /// Only a port written in the text; a scheme's default port is not filled in.
    std::optional<int> port() const;
    /// The path as written, escapes kept.
    const std::string& path() const;
    /// The raw query text after '?', escapes kept; none when there is no query or it is empty.
    const std::optional<std::string>& query() const;
    /// The raw fragment text after '#'; none when there is none.
    const std::optional<std::string>& fragment() const;

    /// The last non-empty segment of the path, decoded.
    std::string lastPathComponent() const;
    /// What follows the last '.' of the last path component; empty when there is none.
    std::string pathExtension() const;

    /// The query split at '&' and '=' and decoded ('+' is no space). Empty segments are skipped.
    std::vector<QueryItem> queryItems() const;
    /// The same URL whose query is exactly `items`, each name and value escaped for a query
    /// value; an empty list removes the query.
    Url withQueryItems(const std::vector<QueryItem>& items) const;
    /// Adds one item after the existing query, which is kept as written.
    Url appendingQueryItem(const std::string& name, const std::optional<std::string>& value) const;
    /// Adds `item` as the caller wrote it, escapes and all, after the existing query, which is
    /// kept as written: for values that a server checks byte for byte. None when the result is
    /// no URL.
    std::optional<Url> appendingPercentEncodedQueryItem(std::string_view item) const;
    /// Adds `component` (escaped for a path) after the path, with one '/' between them.
    Url appendingPathComponent(const std::string& component) const;

    friend bool operator==(const Url& a, const Url& b) {
        return a.absoluteString() == b.absoluteString();
    }
    friend std::ostream& operator<<(std::ostream& out, const Url& url);

private:
    explicit Url(std::shared_ptr<const detail::UrlParts> parts);

    Url withRawQuery(const std::optional<std::string>& query) const;

    std::shared_ptr<const detail::UrlParts> parts_;
};

} // namespace zel::platform

template <> struct std::hash<zel::platform::Url> {
    std::size_t operator()(const zel::platform::Url& url) const noexcept {
        return std::hash<std::string>{}(url.absoluteString());
    }
};
