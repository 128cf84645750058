/*
 * Maps token-reply statuses to their wire texts and back through one table, so both directions
 * agree.
 */
#include "zel/providers/streamaccess/ZelAkamaiStreamAccessStatus.hpp"

#include <array>
#include <utility>

namespace zel {

namespace {

// Each enumerator needs a row: without one, rawValue gives empty text and the parser no longer
// recognises that status.
constexpr std::array<std::pair<ZelAkamaiStreamAccessStatus, std::string_view>, 7> texts = {{
    {ZelAkamaiStreamAccessStatus::success, "0"},
    {ZelAkamaiStreamAccessStatus::restricted, "-1"},
    {ZelAkamaiStreamAccessStatus::blocked, "-2"},
    {ZelAkamaiStreamAccessStatus::error, "-3"},
    {ZelAkamaiStreamAccessStatus::tokenMissmatch, "-4"},
    {ZelAkamaiStreamAccessStatus::streamRemoved, "-6"},
    {ZelAkamaiStreamAccessStatus::unknown, "-7"},
}};

} // namespace

std::string_view rawValue(ZelAkamaiStreamAccessStatus status) {
    for (const auto& [value, text] : texts)
        if (value == status)
            return text;
    // Reached only for a value that has no row.
    return {};
}

std::optional<ZelAkamaiStreamAccessStatus>
zelAkamaiStreamAccessStatusFromRawValue(std::string_view text) {
    // Texts are compared whole: "-1" finds restricted, while "-5" or "01" finds nothing.
    for (const auto& [value, raw] : texts)
        if (raw == text)
            return value;
    return std::nullopt;
}

} // namespace zel
