/*
 * Sends playback commands to the remote media client of the current cast session and turns the
 * receiver's reports back into stream data and delegate signals. Without a client nothing is sent.
 * Reports arrive on two paths, media statuses and position messages, which meet in
 * `updateDuration` and `updatePosition`; these store a value in `provider_` before they signal it.
 * Seeking shapes both directions: an open seek sequence holds back loading, playing and position
 * reports, while `isSeeking_` holds back only the position signal.
 */
#include "zel/cast/ReceiverJson.hpp"
#include "zel/cast/ZelChromeCastAudioTrackMessage.hpp"
#include "zel/cast/ZelChromecastMessageChannelParsers.hpp"
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/platform/DateFormat.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/session/ZelSeekSequence.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

// The cast channel's commands and how the receiver's reports become stream data and signals.

namespace zel {

using namespace platform::cast;

void ZelMediaSessionControllerChromeCast::play() {
    if (videoId_ && !receiverPlaysThisVideo()) {
        // The load asks for autoplay; a play command before it would reach whatever the
        // receiver played before, and a second load would restart the stream.
        if (urlWait_)
            return;
        // A load the receiver has not answered yet is not repeated; control falls through to the
        // plain play command.
        if (!pendingLoad_) {
            castStream();
            // `castStream` may have to wait for its stream URL. While it waits no load has gone
            // out, so the play command is withheld as well.
            if (urlWait_)
                return;
        }
    }
    if (auto client = currentClient())
        client->play();
}

void ZelMediaSessionControllerChromeCast::pause() {
    if (auto client = currentClient())
        client->pause();
}

void ZelMediaSessionControllerChromeCast::mute() {
    if (auto client = currentClient())
        client->setStreamMuted(true);
}

void ZelMediaSessionControllerChromeCast::unmute() {
    if (auto client = currentClient())
        client->setStreamMuted(false);
}

// `provider_` is not touched here: the new volume reaches the controls when a media status reports
// it.
void ZelMediaSessionControllerChromeCast::changeVolume(float volume) {
    auto client = currentClient();
    if (!client)
        return;
    client->setStreamVolume(volume);
    // Raising the volume of a muted stream also unmutes it. While muted, 0.3 sends the volume and
    // then the unmute; 0 sends the volume alone.
    if (provider_->muted && volume > 0)
        client->setStreamMuted(false);
}

// A sequence counts as scrubbing until it has ended, so also before it is started. Seeks without a
// sequence never count.
bool ZelMediaSessionControllerChromeCast::isScrubbing() const {
    return seekSequence_ && seekSequence_->state() != ZelSeekSequenceState::ended;
}

// Posts the completion instead of calling it, so it runs after the seek method has returned even
// when no request was sent.
void ZelMediaSessionControllerChromeCast::completeSoon(Completion completion) {
    if (completion)
        platform::RunLoop::main()->post(std::move(completion));
}

// Turns the fraction into seconds, opens the scrub if the sequence is new, then sends the request
// unless the target is too near.
void ZelMediaSessionControllerChromeCast::seek(double fraction,
                                               std::shared_ptr<ZelSeekSequence> sequence,
                                               Completion completion) {
    double target = 0;
    switch (provider_->streamType()) {
    case ZelMediaSessionStreamType::vod:
        // With a duration of 200 s, fraction 0.25 gives 50 s.
        target = provider_->durationValue * fraction;
        break;
    case ZelMediaSessionStreamType::livestream:
        // With a window that starts at 100 s and lasts 60 s, fraction 0.5 gives 130 s.
        target = provider_->range.duration * fraction + provider_->range.start;
        break;
    // Without a known type a fraction has no meaning in seconds. The sequence is neither adopted
    // nor started.
    case ZelMediaSessionStreamType::unknown:
        completeSoon(std::move(completion));
        return;
    }
    seekSequence_ = std::move(sequence);
    // Only a sequence not yet started gets here, so the later seeks of the same drag do not pause
    // or signal again.
    if (seekSequence_ && seekSequence_->state() == ZelSeekSequenceState::initialized) {
        seekSequence_->startSequence();
        // A seeking period still open from an earlier request becomes the scrub's, which
        // ends only when the finger lifts.
        seekingSignalled_ = false;
        // The channel owns the sequence, so the callback holds the channel weakly to avoid an
        // ownership cycle.
        seekSequence_->setCompletion([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->endScrub();
        });
        // Statuses do not update `videoPlaying` during a scrub, so it keeps its value from before
        // this pause, and `endScrub` can tell whether to resume.
        pause();
        if (auto d = delegate())
            d->seekingDidStart();
    }
    // Checked after the scrub has opened, so a drag that starts on the current position still
    // pauses and signals. From 50 s, a target of 50.4 s is not sent, while 51 s is.
    if (!std::isfinite(target) || std::abs(target - provider_->seconds) < minimumSeekDistance) {
        completeSoon(std::move(completion));
        return;
    }
    MediaSeekOptions options;
    options.interval = target;
    performSeekRequest(std::move(options), std::move(completion));
}

void ZelMediaSessionControllerChromeCast::endScrub() {
    if (auto d = delegate())
        d->seekingDidEnd();
    // A stream that was paused before the scrub stays paused. `videoAtEnd` is updated during a
    // scrub too, so it reflects the latest status.
    if (provider_->videoAtEnd || provider_->videoPlaying)
        play();
}

void ZelMediaSessionControllerChromeCast::seekBy(double seconds, Completion completion) {
    // Without a sequence the request signals its own seeking start and end in
    // `performSeekRequest`.
    seekSequence_.reset();
    double target = provider_->seconds + seconds;
    switch (provider_->streamType()) {
    case ZelMediaSessionStreamType::vod:
        target = std::max(target, 0.0);
        // An infinite or zero duration sets no upper limit. With 200 s, a step of 10 s from 195 s
        // stops at 200 s.
        if (std::isfinite(provider_->durationValue) && provider_->durationValue > 0)
            target = std::min(target, static_cast<double>(provider_->durationValue));
        break;
    case ZelMediaSessionStreamType::livestream: {
        const double start = provider_->range.start;
        // `std::clamp` needs its lower bound not to exceed its upper one, hence the guard against
        // a negative window. For a window from 100 s to 160 s, a target of 180 s becomes 160 s.
        target = std::clamp(target, start, start + std::max(0.0f, provider_->range.duration));
        break;
    }
    case ZelMediaSessionStreamType::unknown:
        target = std::max(target, 0.0);
        break;
    }
    // NaN passes through the limits above, because comparisons with it are false, and is stopped
    // here.
    if (!std::isfinite(target)) {
        completeSoon(std::move(completion));
        return;
    }
    MediaSeekOptions options;
    options.interval = target;
    performSeekRequest(std::move(options), std::move(completion));
}

// The date travels as ISO 8601 text in the custom data; no interval is set, and no limits are
// applied on this side.
void ZelMediaSessionControllerChromeCast::seekToDate(std::chrono::system_clock::time_point date,
                                                     Completion completion) {
    seekSequence_.reset();
    MediaSeekOptions options;
    options.customData = nlohmann::json{{"date", platform::iso8601String(date)}}.dump();
    performSeekRequest(std::move(options), std::move(completion));
}

void ZelMediaSessionControllerChromeCast::performSeekRequest(MediaSeekOptions options,
                                                             Completion completion) {
    isSeeking_ = true;
    // With requests at 0 s and 0.6 s, the timer at 1.0 s carries number 1, finds 2 and leaves the
    // period open; the one at 1.6 s closes it.
    const auto number = ++seekRequestNumber_;
    // Seeks that overlap make one seeking period: one start, one end after the last of them.
    if (!seekSequence_ && !seekingSignalled_) {
        seekingSignalled_ = true;
        if (auto d = delegate())
            d->seekingDidStart();
    }
    if (auto client = currentClient())
        client->seek(options);
    // The timer alone ends the request, with or without a client. It holds the channel strongly,
    // so the channel lives at least until it fires.
    platform::RunLoop::main()->postAfter(
        seekEndDelay, [self = shared_from_this(), number, completion = std::move(completion)] {
            // Comes before the number check so that overtaken requests complete too. A completion
            // that seeks again raises the number, and this timer then leaves the new period open.
            if (completion)
                completion();
            if (number != self->seekRequestNumber_)
                return;
            // False for a scrub, whose end is signalled by `endScrub` instead.
            if (self->seekingSignalled_) {
                self->seekingSignalled_ = false;
                if (auto d = self->delegate())
                    d->seekingDidEnd();
            }
            self->isSeeking_ = false;
        });
}

void ZelMediaSessionControllerChromeCast::selectAudioTrack(const ZelMediaAudioTrack& track) {
    if (auto* manager = currentSessionManager())
        if (auto session = manager->currentCastSession())
            session->addChannel(audioTrackChannel_);
    // A track that yields no message leaves the list and its selection unchanged.
    const auto message = audioTrackSelectionMessage(track);
    if (!message)
        return;
    // The selection is changed and signalled at once, without waiting for the receiver. Identifier
    // and language must both match; an unknown list is signalled as empty.
    auto tracks = provider_->tracks.value_or(std::vector<ZelMediaAudioTrack>{});
    for (auto& candidate : tracks)
        candidate.isSelected =
            candidate.identifier == track.identifier && candidate.language == track.language;
    provider_->tracks = tracks;
    if (auto d = delegate())
        d->availableAudioTracks(tracks);
    audioTrackChannel_->sendTextMessage(*message);
}

void ZelMediaSessionControllerChromeCast::remoteMediaClientDidUpdateMediaStatus(
    RemoteMediaClient&, const std::optional<MediaStatus>& status) {
    const bool scrubbing = isScrubbing();
    if (!scrubbing)
        updateLoadingStatus(status && (status->playerState == MediaPlayerState::buffering ||
                                       status->playerState == MediaPlayerState::loading));
    // A receiver that reports no media has no stream volume: the controls keep the last one.
    if (status) {
        // The volume goes first because the mute signal carries the stored volume along.
        updateVolume(status->volume);
        updateIsMuted(status->isMuted);
    }
    if (!scrubbing)
        updateIsVideoPlaying(status);
    // Runs after the playing state, so when a stream finishes and goes idle the delegate gets the
    // pause signal before the end signal.
    if (status)
        updateHasVideoEnded(*status);
    // The status's position may be newer than the last stream-position message (a pause or a
    // seek answered at once): relative seeks count from the newest one. A channel without a
    // video follows any media; the session's channel only its own video.
    if (status && !scrubbing && (!forVideo_ || receiverPlaysThisVideo()))
        updateStreamPosition(*status);
}

void ZelMediaSessionControllerChromeCast::updateLoadingStatus(bool loading) {
    if (provider_->loading == loading)
        return;
    provider_->loading = loading;
    if (auto d = delegate())
        d->loadingDidChangeTo(loading);
}

void ZelMediaSessionControllerChromeCast::updateVolume(float volume) {
    if (provider_->volumeValue == volume)
        return;
    provider_->volumeValue = volume;
    if (auto d = delegate())
        d->volumeDidChangeTo(volume);
}

void ZelMediaSessionControllerChromeCast::updateIsMuted(bool muted) {
    if (provider_->muted == muted)
        return;
    provider_->muted = muted;
    if (auto d = delegate())
        d->mutedDidChangeTo(muted, provider_->volumeValue);
}

void ZelMediaSessionControllerChromeCast::updateIsVideoPlaying(
    const std::optional<MediaStatus>& status) {
    bool playing = false;
    if (status) {
        switch (status->playerState) {
        case MediaPlayerState::playing:
        // Buffering and loading count as playing, so a stall shows up as a loading change and not
        // as a pause.
        case MediaPlayerState::buffering:
        case MediaPlayerState::loading:
            playing = true;
            break;
        case MediaPlayerState::unknown:
        case MediaPlayerState::idle:
        case MediaPlayerState::paused:
            playing = false;
            break;
        }
    }
    if (provider_->videoPlaying == playing)
        return;
    provider_->videoPlaying = playing;
    if (auto d = delegate()) {
        if (playing)
            d->didReceivePlaySignal();
        else
            d->didReceivePauseSignal();
    }
}

// Only reaching the end is signalled; a later status with another idle reason clears the flag
// silently.
void ZelMediaSessionControllerChromeCast::updateHasVideoEnded(const MediaStatus& status) {
    const bool ended = status.idleReason == MediaPlayerIdleReason::finished;
    if (provider_->videoAtEnd == ended)
        return;
    provider_->videoAtEnd = ended;
    if (ended)
        if (auto d = delegate())
            d->didReceiveItemReachedEndSignal();
}

void ZelMediaSessionControllerChromeCast::messageChannelReceivedMessage(
    ZelChromeCastMessageChannel&, const std::vector<std::uint8_t>& data) {
    // Messages during a scrub are dropped, not queued, so the receiver's position does not compete
    // with the drag.
    if (isScrubbing())
        return;
    // A message that says nothing readable of the position is no news: read with the parser's
    // defaults it would move the controls to 0 and drop the duration.
    const auto message = readReceiverMessage(data);
    if (!receiverSecondsAt(&message, "currentTime"))
        return;
    const auto information =
        ZelChromecastMessageChannelParserStreamPositionInformation().parse(data);
    if (information)
        updateStreamPosition(*information);
}

void ZelMediaSessionControllerChromeCast::updateStreamPosition(
    const ZelChromecastStreamPositionInformation& information) {
    // The window is stored before the position, since `updatePosition` derives percent and offset
    // from it. A window from 100 s to 160 s is kept as start 100 and duration 60; a missing one
    // becomes empty.
    if (information.streamType == MediaStreamType::live) {
        const auto& window = information.seekableRange;
        provider_->range.start = window ? static_cast<float>(window->start) : 0.0f;
        provider_->range.duration =
            window ? static_cast<float>(window->end) - static_cast<float>(window->start) : 0.0f;
    }
    // Live streams have no duration (-1); on demand, a message without one keeps the known one.
    if (information.streamType == MediaStreamType::live || information.streamDuration >= 0)
        updateDuration(static_cast<float>(information.streamDuration));
    updatePosition(static_cast<float>(information.currentStreamPosition));
    if (provider_->streamType() == ZelMediaSessionStreamType::livestream)
        if (auto d = delegate())
            d->livestreamSeekableRangeDidChangeTo(provider_->range);
}

void ZelMediaSessionControllerChromeCast::updateStreamPosition(const MediaStatus& status) {
    // A live stream's window comes with the stream-position messages only: its position alone
    // would place the controls against a window that is not the receiver's.
    if (!status.mediaInformation || provider_->streamType() != ZelMediaSessionStreamType::vod)
        return;
    const auto usable = [](double seconds) {
        return std::isfinite(seconds) && seconds >= 0 && seconds <= maxReceiverSeconds;
    };
    // A duration of 0 is taken as not known and keeps the old one, whereas a position of 0 is
    // valid.
    const double duration = status.mediaInformation->streamDuration;
    if (usable(duration) && duration > 0)
        updateDuration(static_cast<float>(duration));
    // Statuses come with every answer: only a position that moved is news for the controls.
    if (usable(status.streamPosition) &&
        static_cast<float>(status.streamPosition) != provider_->seconds)
        updatePosition(static_cast<float>(status.streamPosition));
}

// A changed duration is announced as a newly initialized item; the delegate reads the value from
// the provider it is handed.
void ZelMediaSessionControllerChromeCast::updateDuration(float duration) {
    if (duration == provider_->durationValue)
        return;
    provider_->durationValue = duration;
    if (auto d = delegate())
        d->itemInitialized(provider_);
}

void ZelMediaSessionControllerChromeCast::updatePosition(float position) {
    const auto type = provider_->streamType();
    provider_->seconds = position;
    provider_->percent = calculatePositionInPercent(position);
    // The distance behind the window's end: start 100 plus duration 60 minus position 150 gives 10
    // s.
    if (type == ZelMediaSessionStreamType::livestream)
        provider_->offset = provider_->range.start + provider_->range.duration - position;
    // While a seek is open the values above are still stored, so relative seeks count from them;
    // only the signal is held back.
    if (!isSeeking_)
        if (auto d = delegate())
            d->positionDidChangeTo(provider_->percent, provider_->seconds);
}

float ZelMediaSessionControllerChromeCast::calculatePositionInPercent(float position) const {
    float percent = 0;
    switch (provider_->streamType()) {
    case ZelMediaSessionStreamType::vod:
        percent = position / provider_->durationValue;
        break;
    case ZelMediaSessionStreamType::livestream:
        // Position 130 in a window from 100 s lasting 60 s gives 0.5. The result is not clamped,
        // so positions outside the window fall below 0 or above 1.
        percent = provider_->range.duration == 0
                      ? 1.0f
                      : (position - provider_->range.start) / provider_->range.duration;
        break;
    case ZelMediaSessionStreamType::unknown:
        percent = 0;
        break;
    }
    // Catches 0 divided by 0, as at position 0 with a duration of 0.
    return std::isnan(percent) ? 0.0f : percent;
}

} // namespace zel
