/*
 * Carries out playback commands by forwarding them to the active channel, with checks before
 * anything starts to play. `play` passes through casting access, session state and heartbeat, then
 * looks for a pre-roll, and the channel starts when no ad is due. `suspend` and `resume` record in
 * the state whether playback should go on later. Delayed callbacks hold the session weakly and do
 * nothing once it is gone.
 */
#include "zel/session/ZelMediaSession.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

#include <limits>
#include <utility>

namespace zel {

namespace {

void log(ZelLogType level, std::string_view message) {
    ZelLogger::sharedInstance().log(level, ZelOSLog::ZelMediaSessionLog(), message);
}

// Completed is accepted as well, so `play` is not refused after the content has ended.
bool isActiveOrCompleted(const ZelMediaSessionState& state) {
    return state.isActive() || state.isCompleted();
}

} // namespace

void ZelMediaSession::play() {
    log(ZelLogType::info, "play Called");
    if (isClosed())
        return;
    // The content stays paused under a running ad; the end of the slot calls `play` again.
    if (advertisementProvider_ && advertisementProvider_->state() == ZelAdvertisementState::ad)
        return;
    const auto selected = selectedSessionController();
    // With no channel selected the output counts as local, which passes the casting check.
    const auto output =
        selected ? selected->streamData()->outputChannel() : ZelMediaSessionOutputChannel::avPlayer;
    if (!isChannelTypeAvailable(output)) {
        changeController(ZelMediaPlaybackChannelType::avPlayer, nullptr);
        return;
    }
    if (!isActiveOrCompleted(state_->value())) {
        log(ZelLogType::error, "Play failed - state != active");
        return;
    }
    if (heartbeatInitializing()) {
        // The initialisation under way plays on success and suspends on failure: playing
        // now would play without a ticket.
        log(ZelLogType::info, "Play waits for the heartbeat");
        return;
    }
    // An inactive heartbeat is started first and playback follows from its success callback. A
    // heartbeat that is already running skips this and goes straight on.
    if (shouldStartHeartbeat()) {
        std::weak_ptr<ZelMediaSession> weak = weak_from_this();
        startHeartbeat([weak] {
            if (auto self = weak.lock())
                self->playAfterPrerollCheck();
        });
        return;
    }
    playAfterPrerollCheck();
}

void ZelMediaSession::playAfterPrerollCheck() {
    // The heartbeat's initialisation answers later: a session suspended meanwhile plays only
    // when it is resumed.
    if (isClosed() || isSuspended())
        return;
    std::weak_ptr<ZelMediaSession> weak = weak_from_this();
    // The completion runs when no pre-roll is due. Otherwise the ads play, the end of the slot
    // calls `play`, and this second pass finds the items consumed and starts the channel.
    loadAdItemSlot(ZelAdSlotType::preroll, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto selected = self->selectedSessionController())
            selected->play();
    });
}

// More than a query: a refusal also calls `onAccessDenied` and ends the casting. Local output, a
// missing configuration and a missing casting rule all count as allowed.
bool ZelMediaSession::isChannelTypeAvailable(ZelMediaSessionOutputChannel type) {
    if (type == ZelMediaSessionOutputChannel::avPlayer || !config_)
        return true;
    const auto features = config_->features();
    const auto casting = features.access(ZelFeatureType::casting);
    if (!casting || casting->accessGranted)
        return true;
    if (features.onAccessDenied)
        features.onAccessDenied(ZelFeatureType::casting);
    chromeCastConnection_->disconnectAndStopCasting();
    return false;
}

bool ZelMediaSession::shouldStartHeartbeat() const {
    const auto heartbeat = config_ ? config_->heartbeat() : nullptr;
    return heartbeat && heartbeat->isEnabled() && heartbeat->state() == ZelHeartbeatState::inactive;
}

bool ZelMediaSession::heartbeatInitializing() const {
    const auto heartbeat = config_ ? config_->heartbeat() : nullptr;
    return heartbeat && heartbeat->isEnabled() &&
           heartbeat->state() == ZelHeartbeatState::initializing;
}

// Without a heartbeat neither callback runs; `play` gets here after `shouldStartHeartbeat` has
// found one.
void ZelMediaSession::startHeartbeat(std::function<void()> onInitialized) {
    const auto heartbeat = config_ ? config_->heartbeat() : nullptr;
    if (!heartbeat)
        return;
    // The configuration holds the heartbeat and the session holds the configuration: the
    // heartbeat must not hold the session.
    std::weak_ptr<ZelMediaSession> weak = weak_from_this();
    heartbeat->start(std::move(onInitialized), [weak](const ZelError& error) {
        if (auto self = weak.lock())
            self->suspendOnHeartbeatError(error);
    });
}

void ZelMediaSession::suspendOnHeartbeatError(const ZelError& error) {
    suspend(error, false);
}

void ZelMediaSession::pause() {
    log(ZelLogType::info, "Pause");
    if (auto selected = selectedSessionController())
        selected->pause();
}

void ZelMediaSession::stop() {
    pause();
    if (const auto heartbeat = config_ ? config_->heartbeat() : nullptr)
        heartbeat->stop();
    log(ZelLogType::info, "Stop");
}

// An active session is suspended with or without an error. One already suspended reacts to an
// error alone, and a repeated call without one changes nothing.
void ZelMediaSession::suspend(std::optional<ZelError> error, bool continueExternalPlayback) {
    if (isClosed())
        return;
    const auto current = state_->value();
    if (const auto* active = current.asActive()) {
        log(ZelLogType::error, "Suspend");
        if (error) {
            // With an error the session leaves casting altogether. `stop` comes last, so its pause
            // goes to the channel that is selected by then.
            changeController(ZelMediaPlaybackChannelType::avPlayer, nullptr);
            chromeCastConnection_->disconnect();
            stop();
        } else if (!continueExternalPlayback ||
                   streamData()->outputChannel() == ZelMediaSessionOutputChannel::avPlayer) {
            stop();
        }
        // `current` is a copy taken before `stop`, so this sees the earlier playing state: playing
        // or initializing gives `playOnResume` true, paused gives false.
        setState(ZelMediaSessionState::suspended(
            std::move(error), active->state != ZelMediaSessionPlayingState::paused));
        return;
    }
    if (current.isSuspended() && error) {
        // External playback may have continued through the first suspension, so it is read before
        // `stop` ends it. The new error replaces whatever the old state held.
        const bool wasPlaying = streamData()->isVideoPlaying();
        chromeCastConnection_->disconnect();
        stop();
        setState(ZelMediaSessionState::suspended(std::move(error), wasPlaying));
    }
}

void ZelMediaSession::resume(bool restoring) {
    if (isClosed())
        return;
    const auto current = state_->value();
    const auto* suspended = current.asSuspended();
    // A suspension that carries an error is lifted only with `restoring`; a plain `resume` leaves
    // it in place.
    if (!suspended || (suspended->error && !restoring))
        return;
    if (std::exchange(completeOnResume_, false)) {
        // The content had reached its end and its post-roll is over: nothing is left to play.
        completeSession();
        return;
    }
    // The state has to leave the suspension before `play`, which refuses a suspended session.
    // `suspended` points into the local copy and stays valid after this change.
    setState(ZelMediaSessionState::active(ZelMediaSessionPlayingState::paused));
    // Playback that continued externally is already running and needs no second start.
    if (!suspended->playOnResume || streamData()->isVideoPlaying())
        return;
    play();
    const auto status = config_ ? config_->status() : nullptr;
    if (status && status->isLivestream)
        if (auto selected = selectedSessionController())
            // The largest fraction there is takes a live stream to its edge.
            selected->seek(std::numeric_limits<double>::max(), nullptr, nullptr);
}

void ZelMediaSession::mute() {
    log(ZelLogType::info, "Mute");
    if (auto selected = selectedSessionController())
        selected->mute();
}

void ZelMediaSession::unmute() {
    log(ZelLogType::info, "Unmute");
    if (auto selected = selectedSessionController())
        selected->unmute();
}

void ZelMediaSession::changeVolume(float volume) {
    if (auto selected = selectedSessionController())
        selected->changeVolume(volume);
}

// As with `seekBy` and `seekToDate`, the completion is dropped without being called when no
// channel is active.
void ZelMediaSession::seek(double fraction, std::shared_ptr<ZelSeekSequence> sequence,
                           Completion completion) {
    if (auto selected = selectedSessionController())
        selected->seek(fraction, std::move(sequence), std::move(completion));
}

void ZelMediaSession::seekBy(double seconds, Completion completion) {
    if (auto selected = selectedSessionController())
        selected->seekBy(seconds, std::move(completion));
}

void ZelMediaSession::seekToDate(std::chrono::system_clock::time_point date,
                                 Completion completion) {
    if (auto selected = selectedSessionController())
        selected->seekToDate(date, std::move(completion));
}

void ZelMediaSession::selectAudioTrack(const ZelMediaAudioTrack& track) {
    if (auto selected = selectedSessionController())
        selected->selectAudioTrack(track);
}

} // namespace zel
