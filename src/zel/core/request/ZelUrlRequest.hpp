#pragma once

#include "zel/ZelUrlRequestMethod.hpp"
#include "zel/platform/Url.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zel {

class ZelDataRequestErrorComposer;

/// A form value, sent in its plain textual rendering (text as itself, integers in decimal,
/// Booleans as true or false).
using ZelFormValue = std::variant<std::string, std::int64_t, double, bool>;
using ZelFormParameters = std::vector<std::pair<std::string, ZelFormValue>>;

/// One HTTP exchange as the component describes it. Nothing is added by default: no header,
/// no body, no query item.
struct ZelUrlRequest {
    ZelUrlRequest(platform::Url url, ZelUrlRequestMethod method)
        : url(std::move(url)), method(method) {}

    platform::Url url;
    ZelUrlRequestMethod method;
    /// Each entry is sent as a value of the "Content-Type" header.
    std::optional<std::vector<std::string>> contentType;
    /// Makes the error for a reply with status 300 or more.
    std::shared_ptr<ZelDataRequestErrorComposer> errorComposer;
    /// Sent as a URL-encoded form body, whatever the method.
    std::optional<ZelFormParameters> params;
    std::optional<std::map<std::string, std::string>> httpHeaderFields;
    /// Sent as a compact JSON body; makes the request a POST.
    std::shared_ptr<const nlohmann::json> httpBody;
};

/// The form encoding of `params`: "key=value" pairs joined by "&", each side percent-encoded
/// except for letters, digits, "-", ".", "_", "~", "/" and "?".
std::string percentEscaped(const ZelFormParameters& params);

} // namespace zel
