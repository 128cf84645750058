#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel {

/// Limits on what a receiver application may send: its messages are small flat objects.
inline constexpr std::size_t maxReceiverMessageBytes = 64 * 1024;
inline constexpr int maxReceiverMessageDepth = 16;
/// Seconds beyond this (about 31 years) are no position or duration a stream can have; they
/// are read as missing, so that no later conversion to whole seconds can overflow.
inline constexpr double maxReceiverSeconds = 1e9;

/// A receiver message as a JSON object: anything that is too large, nested too deep, no valid
/// JSON or no object reads as an object without members. Never throws.
nlohmann::json readReceiverMessage(const std::vector<std::uint8_t>& data);

/// The member as seconds: a finite number within `maxReceiverSeconds` either way, else none.
std::optional<double> receiverSecondsAt(const nlohmann::json* object, const char* key);

} // namespace zel
