#pragma once

#include <optional>
#include <string_view>

namespace zel {

/// The outcome a token reply states. There is no "-5".
enum class ZelAkamaiStreamAccessStatus {
    success,        // "0"
    restricted,     // "-1"
    blocked,        // "-2"
    error,          // "-3"
    tokenMissmatch, // "-4"
    streamRemoved,  // "-6"
    unknown,        // "-7"
};

std::string_view rawValue(ZelAkamaiStreamAccessStatus status);

/// The status whose text equals `text` exactly (no trimming); none for any other text.
std::optional<ZelAkamaiStreamAccessStatus>
zelAkamaiStreamAccessStatusFromRawValue(std::string_view text);

} // namespace zel
