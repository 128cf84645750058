#pragma once

#include "zel/platform/Url.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace zel {

/// A stream-access reply as read: every field absent unless the reply held it with the right
/// type. A reply names either the token endpoint to ask next or the stream itself.
struct ZelStreamAccess {
    /// The service's own code of an error reply; picks the error kind.
    std::optional<std::int64_t> code;
    std::optional<std::string> status;
    /// The viewer-facing text of an error reply.
    std::optional<std::string> message;
    std::optional<platform::Url> akamaiStreamAccessUrl;
    std::optional<platform::Url> streamUrl;
};

} // namespace zel
