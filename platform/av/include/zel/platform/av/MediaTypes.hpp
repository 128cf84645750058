#pragma once

#include <string>

namespace zel::platform::av {

/// Whether a player can play at all. The raw values follow the platform the component was
/// written against (failed = 2).
enum class PlayerStatus { unknown = 0, readyToPlay = 1, failed = 2 };

/// Whether an item can be played.
enum class PlayerItemStatus { unknown = 0, readyToPlay = 1, failed = 2 };

/// What the player does with time: stopped, waiting for data or a ready item, or advancing.
enum class TimeControlStatus { paused = 0, waitingToPlayAtSpecifiedRate = 1, playing = 2 };

const char* toString(PlayerStatus status);
const char* toString(PlayerItemStatus status);
const char* toString(TimeControlStatus status);

} // namespace zel::platform::av
