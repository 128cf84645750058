#pragma once

#include "zel/platform/Url.hpp"
#include "zel/providers/streamaccess/ZelAkamaiStreamAccessStatus.hpp"

#include <optional>
#include <string>

namespace zel {

/// A token reply as read: each field set only when its attribute was there.
struct ZelAkamaiStreamAccess {
    std::optional<ZelAkamaiStreamAccessStatus> status;
    /// The token, sent as the stream URL's query item "hdnea".
    std::optional<std::string> authentication;
    /// Made only for a successful reply: the reply's URL with the token added.
    std::optional<platform::Url> streamUrl;
    /// The technical text of an error reply.
    std::optional<std::string> statusText;
    /// The viewer-facing text of an error reply.
    std::optional<std::string> comment;
};

} // namespace zel
