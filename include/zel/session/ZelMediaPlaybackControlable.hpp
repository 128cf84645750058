#pragma once

#include "zel/session/ZelMediaAudioTrack.hpp"

#include <chrono>
#include <functional>
#include <memory>

namespace zel {

class ZelMediaPlaybackStreamData;
class ZelSeekSequence;

/// The playback commands, implemented by the media session and by each playback channel.
/// Completions may be empty.
class ZelMediaPlaybackControlable {
public:
    using Completion = std::function<void()>;

    virtual ~ZelMediaPlaybackControlable() = default;

    virtual std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    /// Seeks to a fraction of the stream: of the duration for on-demand, of the seekable
    /// window for live. `sequence` is the slider scrub the seek belongs to, or null.
    virtual void seek(double fraction, std::shared_ptr<ZelSeekSequence> sequence,
                      Completion completion) = 0;
    /// Relative to the current position; negative goes back.
    virtual void seekBy(double seconds, Completion completion) = 0;
    /// To the position that shows the wall-clock `date`.
    virtual void seekToDate(std::chrono::system_clock::time_point date, Completion completion) = 0;
    virtual void mute() = 0;
    virtual void unmute() = 0;
    /// 0 to 1.
    virtual void changeVolume(float volume) = 0;
    virtual void selectAudioTrack(const ZelMediaAudioTrack& track) = 0;
};

} // namespace zel
