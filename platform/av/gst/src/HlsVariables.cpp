/*
 * Collects a playlist's definitions in one pass, then replaces references to them in other text.
 * `read` splits each EXT-X-DEFINE line into attributes and settles at most one value from it: from
 * the tag itself, from the caller's multivariant values or, through `queryParameter`, from the
 * loaded URL. `substitute` only looks names up in the finished table, so a default-constructed
 * object returns its text unchanged.
 */
#include "HlsVariables.hpp"

#include "HlsAttributeList.hpp"

#include <optional>

namespace zel::platform::av {

namespace {

constexpr std::string_view kDefine = "#EXT-X-DEFINE:";

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool isName(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!isNameCharacter(c))
            return false;
    return true;
}

/// The value of the first `name` parameter of the query of `url`, as written.
std::optional<std::string> queryParameter(std::string_view url, std::string_view name) {
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    std::string_view query = url.substr(question + 1);
    // The fragment is cut off first, or it would end up in the last value: "a=1#b" becomes "a=1".
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const std::size_t equals = item.find('=');
        // An item without '=' is compared whole and counts as present with an empty value: in
        // "a&b=2", `a` gives "" and `b` gives "2".
        if (item.substr(0, equals) == name)
            return std::string(equals == std::string_view::npos ? std::string_view()
                                                                : item.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

} // namespace

HlsVariables HlsVariables::read(std::string_view playlist, bool multivariant,
                                std::string_view loadedUrl, const Values& multivariantValues) {
    HlsVariables variables;
    while (!playlist.empty()) {
        const std::size_t newline = playlist.find('\n');
        std::string_view line = playlist.substr(0, newline);
        playlist =
            newline == std::string_view::npos ? std::string_view() : playlist.substr(newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.substr(0, kDefine.size()) != kDefine)
            continue;
        std::optional<std::string_view> name, value, import, queryParam;
        for (const auto& attribute : parseHlsAttributeList(line.substr(kDefine.size()))) {
            if (attribute.name == "NAME")
                name = attribute.value;
            else if (attribute.name == "VALUE")
                value = attribute.value;
            else if (attribute.name == "IMPORT")
                import = attribute.value;
            else if (attribute.name == "QUERYPARAM")
                queryParam = attribute.value;
        }
        std::optional<std::string> defined;
        std::string_view definedName;
        // The order decides when a tag mixes attributes: a NAME with a VALUE wins, and a NAME
        // alone falls through to the other two. In a multivariant playlist an IMPORT is passed
        // over.
        if (name && value) {
            definedName = *name;
            defined = std::string(*value);
        } else if (import && !multivariant) {
            definedName = *import;
            if (auto found = multivariantValues.find(std::string(*import));
                found != multivariantValues.end())
                defined = found->second;
        } else if (queryParam) {
            definedName = *queryParam;
            defined = queryParameter(loadedUrl, *queryParam);
        }
        // `emplace` leaves an existing entry alone, which is what lets the first definition win.
        // An empty value still defines its name, since the test is on the optional and not on the
        // text.
        if (defined && isName(definedName))
            variables.values_.emplace(std::string(definedName), std::move(*defined));
    }
    return variables;
}

std::string HlsVariables::substitute(std::string_view text) const {
    if (values_.empty() || text.find("{$") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("{$", at);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('}', open + 2);
        if (close == std::string_view::npos)
            break;
        out.append(text.substr(at, open - at));
        const auto found = values_.find(std::string(text.substr(open + 2, close - open - 2)));
        if (found != values_.end()) {
            // The value is not scanned again, so a reference inside it stays as it is and a
            // definition cannot make the loop run on.
            out += found->second;
            at = close + 1;
        } else {
            // Not a reference to anything defined: kept, and the scan goes on after "{$" so
            // that a reference within it is still found.
            out.append(text.substr(open, 2));
            // With `a` defined as "1", "{$x{$a}}" first looks up "x{$a", finds nothing, and
            // resumes at the 'x'; the inner reference is then replaced, giving "{$x1}".
            at = open + 2;
        }
    }
    // Copies what follows the last reference, including a "{$" that no '}' closes.
    out.append(text.substr(at));
    return out;
}

} // namespace zel::platform::av
