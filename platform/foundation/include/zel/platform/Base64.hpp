#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform {

enum class Base64Alphabet {
    /// "+" and "/", padded with "=".
    standard,
    /// "-" and "_", without padding (JSON Web Keys, ClearKey key ids).
    url,
};

std::string base64Encode(const std::vector<std::uint8_t>& bytes,
                         Base64Alphabet alphabet = Base64Alphabet::standard);
std::string base64Encode(std::string_view bytes,
                         Base64Alphabet alphabet = Base64Alphabet::standard);

/// Strict decoding: no character outside the alphabet is skipped, not even a line break. The
/// standard alphabet needs its padding; the URL alphabet takes the text with or without it.
/// None for anything else.
std::optional<std::vector<std::uint8_t>>
base64Decode(std::string_view text, Base64Alphabet alphabet = Base64Alphabet::standard);

} // namespace zel::platform
