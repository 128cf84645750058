#pragma once

#include <functional>
#include <memory>

namespace zel::platform {
class Timer;
}

namespace zel::platform::av {

/// Ends playback that no longer moves. While the player should be playing, the position must
/// advance; when it stays put for `timeoutSeconds` of the main loop's clock, `stalled` is
/// called once. A media framework retries a failing or silent server on its own, for a long
/// time or for ever; this is what turns that into an error the host sees.
///
/// Checks run on a timer of the main loop, a few times per timeout. The watchdog stops with
/// its destruction or after it fired.
class PlaybackWatchdog {
public:
    /// What the player reports at each check.
    struct Probe {
        /// The player means to play: a rate above zero on an item that neither failed nor
        /// ended. Loading, buffering and seeking count as meaning to play.
        bool expectingProgress = false;
        double position = 0.0;
    };

    /// The default time without progress. Long enough for a segment or a playlist refresh
    /// to arrive late over a slow connection (segments are commonly 2 to 6 s, live refreshes
    /// come at most a target duration apart), short enough that a stuck picture ends in an
    /// error before a viewer gives up on it.
    static constexpr double kDefaultTimeoutSeconds = 15.0;

    PlaybackWatchdog(double timeoutSeconds, std::function<Probe()> probe,
                     std::function<void(double secondsWithoutProgress)> stalled);
    ~PlaybackWatchdog();
    PlaybackWatchdog(const PlaybackWatchdog&) = delete;
    PlaybackWatchdog& operator=(const PlaybackWatchdog&) = delete;

    /// Starts the time over, as after a seek or a new item.
    void restart();

private:
    struct State;
    static void check(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

} // namespace zel::platform::av
