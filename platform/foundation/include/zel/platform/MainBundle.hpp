#pragma once

#include <optional>
#include <string>

namespace zel::platform {

/// What the platform knows of the host application: its identifier (a reverse-DNS name),
/// which a host sets at start-up; none until it does.
class MainBundle {
public:
    static std::optional<std::string> identifier();
    static void setIdentifier(std::optional<std::string> identifier);
};

} // namespace zel::platform
