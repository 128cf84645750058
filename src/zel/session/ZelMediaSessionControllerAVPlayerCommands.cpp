/*
 * Turns playback commands into calls on the media player. Fraction and relative seeks meet in
 * performSeekRequest, date seeks call the player directly, and all three finish in seekCompleted.
 * A seek that reaches the player first removes the periodic position observer, and its completion
 * installs it again. For fraction seeks seekSequence_ decides who signals: with a sequence set,
 * the scrub as a whole reports its start and end, otherwise each seek reports its own. Callbacks
 * hold the channel weakly, so one that arrives after its destruction does nothing.
 */
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"

#include "zel/platform/av/UrlAsset.hpp"
#include "zel/session/AVPlayerStreamDataProvider.hpp"
#include "zel/session/ZelSeekSequence.hpp"

#include <algorithm>
#include <cmath>

namespace zel {

using namespace platform::av;

namespace {

/// Seeks name times with a time scale of 1000.
double mediaTime(double seconds) {
    // Rounds to whole milliseconds: 12.34567 becomes 12346 / 1000, so 12.346.
    return std::round(seconds * 1000.0) / 1000.0;
}

/// Below this distance from the position a fraction seek is not worth a platform seek.
constexpr double seekThreshold = 1.0;

} // namespace

void ZelMediaSessionControllerAVPlayer::activate(
    const std::shared_ptr<ZelMediaPlaybackStreamData>& snapshot) {
    isActive_ = true;
    if (!snapshot)
        return;
    // The null sequence drops any earlier scrub, so this seek signals its own start and end. The
    // steps below do not wait for it to complete.
    seek(snapshot->positionPercent(), nullptr, nullptr);
    const auto tracks = snapshot->audioTracks();
    streamData_->setAudioTracks(tracks);
    if (tracks) {
        const auto selected = std::find_if(tracks->begin(), tracks->end(),
                                           [](const auto& track) { return track.isSelected; });
        if (selected != tracks->end())
            selectAudioTrack(*selected);
    }
    if (snapshot->isVideoPlaying())
        player_->play();
    else
        player_->pause();
}

void ZelMediaSessionControllerAVPlayer::play() {
    player_->play();
}

void ZelMediaSessionControllerAVPlayer::pause() {
    player_->pause();
}

void ZelMediaSessionControllerAVPlayer::mute() {
    player_->setMuted(true);
}

void ZelMediaSessionControllerAVPlayer::unmute() {
    player_->setMuted(false);
}

void ZelMediaSessionControllerAVPlayer::changeVolume(float volume) {
    player_->setVolume(volume);
    // Keeps mute in step with the volume: 0.3 on a muted player unmutes it, and exactly 0 mutes
    // it.
    if (volume > 0.0f && player_->isMuted())
        player_->setMuted(false);
    else if (volume == 0.0f)
        player_->setMuted(true);
}

std::optional<double> ZelMediaSessionControllerAVPlayer::fractionSeekTarget(double fraction) const {
    const auto& values = streamData_->values;
    double start = 0.0;
    double length = 0.0;
    switch (streamData_->streamType()) {
    case ZelMediaSessionStreamType::vod:
        length = values.duration;
        break;
    case ZelMediaSessionStreamType::livestream:
        start = values.livestreamSeekableRange.start;
        length = values.livestreamSeekableRange.duration;
        break;
    case ZelMediaSessionStreamType::unknown:
        return std::nullopt;
    }
    // With a live window starting at 100 and 60 long, fraction 0.5 gives 130. The largest double
    // overflows to infinity and ends up as 160 below.
    const double target = length * fraction + start;
    if (std::isfinite(target))
        return target;
    // The session asks for the live edge with the largest fraction there is, which overflows:
    // such a target means an end of the seekable range, never a time to hand to the player.
    const double end = start + length;
    // An infinite fraction times a zero length is NaN and has no direction, and an unbounded range
    // has no end to name.
    if (std::isnan(target) || !std::isfinite(end))
        return std::nullopt;
    return target > 0.0 ? end : start;
}

void ZelMediaSessionControllerAVPlayer::seek(double fraction,
                                             std::shared_ptr<ZelSeekSequence> sequence,
                                             Completion completion) {
    const auto target = fractionSeekTarget(fraction);
    if (!target)
        return;
    // Set before the player is touched, because performSeekRequest and seekCompleted read it to
    // decide whether to signal.
    seekSequence_ = sequence;
    if (sequence && sequence->state() == ZelSeekSequenceState::initialized) {
        sequence->startSequence();
        // The channel owns the sequence and the sequence keeps this callback, so a strong capture
        // would make a cycle.
        std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
        sequence->setCompletion([weak] {
            if (auto self = weak.lock())
                self->scrubEnded();
        });
        // Pausing only after the sequence has started keeps the pause out of the observed state,
        // so isVideoPlaying still holds the value scrubEnded needs.
        player_->pause();
        toDelegate([](auto& d) { d.seekingDidStart(); });
    }
    // At position 50, a target of 50.6 stops here and 51 is sought. The scrub has already started
    // by now, so even a tiny drag gets its start signal; the completion is not called on this
    // path.
    if (std::abs(*target - streamData_->values.positionSeconds) < seekThreshold)
        return;
    removePositionObserver();
    performSeekRequest(*target, std::move(completion));
}

void ZelMediaSessionControllerAVPlayer::scrubEnded() {
    toDelegate([](auto& d) { d.seekingDidEnd(); });
    // The scrub gated the play/pause observation: this still says how it was before the scrub.
    const auto& values = streamData_->values;
    // A scrub that began at the end of the video also starts playback, although nothing was
    // playing then.
    if (values.isVideoAtEnd || values.isVideoPlaying)
        player_->play();
}

void ZelMediaSessionControllerAVPlayer::seekBy(double seconds, Completion completion) {
    removePositionObserver();
    // A relative seek is not part of a scrub; clearing the sequence makes it signal its own start
    // and end.
    seekSequence_ = nullptr;
    performSeekRequest(player_->currentTime() + seconds, std::move(completion));
}

void ZelMediaSessionControllerAVPlayer::seekToDate(std::chrono::system_clock::time_point date,
                                                   Completion completion) {
    // Bypasses performSeekRequest because the target is a date, so it removes the observer and
    // signals the start itself.
    removePositionObserver();
    toDelegate([](auto& d) { d.seekingDidStart(); });
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    player_->seekToDate(date, [weak, completion = std::move(completion)](bool) {
        if (auto self = weak.lock())
            self->seekCompleted(completion);
    });
}

void ZelMediaSessionControllerAVPlayer::performSeekRequest(double seconds, Completion completion) {
    if (!seekSequence_)
        toDelegate([](auto& d) { d.seekingDidStart(); });
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    // Finished or interrupted, a seek completes the same way.
    player_->seek(mediaTime(seconds), [weak, completion = std::move(completion)](bool) {
        if (auto self = weak.lock())
            self->seekCompleted(completion);
    });
}

void ZelMediaSessionControllerAVPlayer::seekCompleted(const Completion& completion) {
    // Removing the item at reset completes a pending seek: it must not bring the periodic
    // observer back or run the caller's continuation.
    if (isReset_)
        return;
    // Refreshes the stored position first, so the signals below carry the place the player really
    // reached.
    updatePositionsInStreamData(static_cast<float>(player_->currentTime()));
    if (!seekSequence_)
        toDelegate([](auto& d) { d.seekingDidEnd(); });
    const auto& values = streamData_->values;
    // Without playback the new position is signalled here, at once, rather than left to the
    // periodic observer.
    if (!values.isVideoPlaying)
        toDelegate([&](auto& d) {
            d.positionDidChangeTo(values.positionPercent, values.positionSeconds);
        });
    // Overlapping seeks each complete: keep a single periodic observer.
    removePositionObserver();
    subscribeToAVPlayerPlaybackPosition();
    // Runs last, so the caller's continuation finds the position updated and the observer back in
    // place.
    if (completion)
        completion();
}

void ZelMediaSessionControllerAVPlayer::selectAudioTrack(const ZelMediaAudioTrack& track) {
    const auto item = player_->currentItem();
    if (!item)
        return;
    const auto group = item->asset()->mediaSelectionGroup(MediaCharacteristic::audible);
    if (!group)
        return;
    std::optional<MediaSelectionOption> option;
    // Tracks are matched by display name, and the first of several equal names wins. Without a
    // match the option stays empty and is still passed to the item.
    const auto match =
        std::find_if(group->options.begin(), group->options.end(),
                     [&](const auto& o) { return o.displayName == track.identifier; });
    if (match != group->options.end())
        option = *match;
    item->selectMediaOption(option, *group);
    // Must follow the selection, so that the tracks are read from an item that already has the new
    // choice.
    retrieveAlternativeAudioTracks(*item);
}

} // namespace zel
