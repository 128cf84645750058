/*
 * Builds label texts from a given value or, without one, from the target's stream data. Elapsed
 * and remaining time share one calculation, and the results pass through timeText, which keeps
 * them from going below zero.
 */
#include "zel/controls/ZelPlayerControlValueProvider.hpp"

#include "ZelTimeText.hpp"
#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// Whole seconds of 0 or more; a duration of -1 (no item yet) or a scrub past the start must
// not show a negative time.
std::string timeText(double seconds) {
    return getTimeStringFromSeconds(std::max<std::int64_t>(0, wholeSeconds(seconds)));
}

const std::string zeroTime = getTimeStringFromSeconds(0);

} // namespace

std::string ZelPlayerControlValueProvider::livestreamOffsetText(std::optional<float> offset) const {
    double value = 0.0;
    if (offset) {
        value = *offset;
    } else if (auto target = playbackControlable()) {
        if (auto data = target->streamData())
            value = data->livestreamOffset();
    }
    // The sign is there at the live edge too, in front of the zero time.
    return "-" + timeText(finiteOrZero(value));
}

std::string ZelPlayerControlValueProvider::shareOfDuration(std::optional<float> percent,
                                                           bool remaining) const {
    auto target = playbackControlable();
    auto data = target ? target->streamData() : nullptr;
    if (!data || !std::isfinite(data->duration()))
        return zeroTime;
    // Rounded before the share is taken, so the labels work from the same whole duration. With
    // 200.4 seconds and 0.25, the duration is 200, elapsed is 50 and remaining is 150.
    const double duration = std::round(static_cast<double>(data->duration()));
    double fraction = percent ? *percent : data->positionPercent();
    // A broken fraction counts as the start: all of the duration remains and nothing has elapsed.
    // A fraction of 1.1 makes the remaining share negative, which timeText raises to 0.
    if (remaining)
        fraction = std::isfinite(fraction) ? 1.0 - fraction : 1.0;
    else
        fraction = finiteOrZero(fraction);
    return timeText(std::round(duration * fraction));
}

std::string ZelPlayerControlValueProvider::elapsedTimeText(std::optional<float> percent) const {
    return shareOfDuration(percent, false);
}

std::string ZelPlayerControlValueProvider::remainingTimeText(std::optional<float> percent) const {
    return shareOfDuration(percent, true);
}

std::string ZelPlayerControlValueProvider::durationTimeText(std::optional<double> seconds) const {
    double value = 0.0;
    if (seconds) {
        value = *seconds;
    } else if (auto target = playbackControlable()) {
        if (auto data = target->streamData())
            value = data->duration();
    }
    return timeText(std::round(finiteOrZero(value)));
}

} // namespace zel
