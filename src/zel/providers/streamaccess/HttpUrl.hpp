#pragma once

#include "zel/platform/Url.hpp"

#include <optional>
#include <string_view>

namespace zel {

/// The services asked next and the stream itself are named by configurations and by service
/// replies: only absolute http and https URLs with a host are ever requested. Any other text
/// counts as no URL.
inline std::optional<platform::Url> parseHttpUrl(std::string_view text) {
    auto url = platform::Url::parse(text);
    if (!url || !url->isAbsolute())
        return std::nullopt;
    const auto& host = url->host();
    if (!url->isWebAddress() || !host || host->empty())
        return std::nullopt;
    return url;
}

} // namespace zel
