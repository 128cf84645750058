/*
 * Turns parts of a request into the text that is sent: method names, and form parameters as one
 * percent-encoded string. For each pair, textOf renders the typed value, escaped encodes it, and
 * percentEscaped joins the results in the order given, keeping duplicate keys.
 */
#include "zel/core/request/ZelUrlRequest.hpp"

#include "zel/platform/PercentEncoding.hpp"

#include <sstream>

namespace zel {

const char* rawValue(ZelUrlRequestMethod method) {
    return method == ZelUrlRequestMethod::post ? "POST" : "GET";
}

// The match is exact, including case: "POST" is found, "post" gives nullopt.
std::optional<ZelUrlRequestMethod> zelUrlRequestMethodFromRawValue(std::string_view text) {
    for (auto method : {ZelUrlRequestMethod::post, ZelUrlRequestMethod::get})
        if (text == rawValue(method))
            return method;
    return std::nullopt;
}

namespace {
std::string textOf(const ZelFormValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, double>) {
                // Default stream formatting keeps six significant digits: 0.5 stays "0.5",
                // 1234567.0 becomes "1.23457e+06".
                std::ostringstream out;
                out << v;
                return out.str();
            } else {
                return std::to_string(v);
            }
        },
        value);
}

std::string escaped(const std::string& text) {
    return platform::percentEncode(text, platform::CharacterSet::urlQueryValueAllowed);
}
} // namespace

std::string percentEscaped(const ZelFormParameters& params) {
    std::string out;
    for (const auto& [key, value] : params) {
        // Empty only before the first pair, since even an empty key and value add "=".
        if (!out.empty())
            out += '&';
        out += escaped(key);
        out += '=';
        out += escaped(textOf(value));
    }
    return out;
}

} // namespace zel
