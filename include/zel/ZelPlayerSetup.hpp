#pragma once

#include <optional>
#include <string>

namespace zel {

/// The host's one-time start-up record: the application id of its cast receiver.
struct ZelPlayerSetup {
    explicit ZelPlayerSetup(std::optional<std::string> chromeCastAppId = std::nullopt)
        : chromeCastAppId(std::move(chromeCastAppId)) {}
    std::optional<std::string> chromeCastAppId;
};

} // namespace zel
