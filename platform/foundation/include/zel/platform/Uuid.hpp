#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zel::platform {

/// A 128-bit universally unique identifier.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    /// A random (version 4, RFC 4122 variant) identifier. Safe from any thread.
    static Uuid random();
    /// Reads "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in either case; none for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    /// Upper-case "8-4-4-4-12" hex text.
    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_;
};

} // namespace zel::platform

template <> struct std::hash<zel::platform::Uuid> {
    std::size_t operator()(const zel::platform::Uuid& uuid) const noexcept {
        std::size_t hash = 0;
        for (auto byte : uuid.bytes()) {
            hash = hash * 31 + byte;
        }
        return hash;
    }
};
