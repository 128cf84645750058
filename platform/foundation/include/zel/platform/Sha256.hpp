#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zel::platform {

/// The 32-byte SHA-256 digest of `bytes`.
std::vector<std::uint8_t> sha256(std::string_view bytes);
std::vector<std::uint8_t> sha256(const std::vector<std::uint8_t>& bytes);

} // namespace zel::platform
