/*
 * Turns what the playing channel reports into session state, ad handling and notifications.
 * Position, buffer, volume, loading, seek and track reports are passed on, while play, pause and
 * end of item also drive the media state, the ad timer and the postroll slot. A play signal can
 * open a handover to the cast channel, and its remaining work then travels along as the
 * completion. Output changes are noted on arrival but handled later, on the main run loop.
 */
#include "zel/session/ZelMediaSession.hpp"

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/platform/RunLoop.hpp"

// Each signal makes the session's own change first, then reaches every observer, then the
// signals delegate.

namespace zel {

// The argument is not used: the delegate gets what streamData() returns once the observers have
// run, and observers hear of the new item as a duration change.
void ZelMediaSession::itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>&) {
    notifyObservers([&](auto& o) { o.durationChanged(*this); });
    const auto data = streamData();
    toDelegate([&](auto& d) { d.itemInitialized(data); });
}

void ZelMediaSession::positionDidChangeTo(float percent, float seconds) {
    notePositionForAdClock();
    notifyObservers([&](auto& o) { o.positionChanged(*this); });
    toDelegate([&](auto& d) { d.positionDidChangeTo(percent, seconds); });
}

void ZelMediaSession::livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange& range) {
    notifyObservers([&](auto& o) { o.livestreamSeekableRangeChanged(*this); });
    toDelegate([&](auto& d) { d.livestreamSeekableRangeDidChangeTo(range); });
}

void ZelMediaSession::bufferDidChangeTo(float buffer) {
    notifyObservers([&](auto& o) { o.bufferChanged(*this); });
    toDelegate([&](auto& d) { d.bufferDidChangeTo(buffer); });
}

void ZelMediaSession::volumeDidChangeTo(float volume) {
    notifyObservers([&](auto& o) { o.volumeChanged(*this); });
    toDelegate([&](auto& d) { d.volumeDidChangeTo(volume); });
}

// Observers get the same call as for a volume change and have to ask the session which it was; the
// delegate is told of muting separately.
void ZelMediaSession::mutedDidChangeTo(bool muted, float targetValue) {
    notifyObservers([&](auto& o) { o.volumeChanged(*this); });
    toDelegate([&](auto& d) { d.mutedDidChangeTo(muted, targetValue); });
}

void ZelMediaSession::loadingDidChangeTo(bool isLoading) {
    notifyObservers([&](auto& o) { o.isPlayerLoadingChanged(*this); });
    toDelegate([&](auto& d) { d.loadingDidChangeTo(isLoading); });
}

void ZelMediaSession::didReceivePlaySignal() {
    // Has to precede the handover below, because changeController turns away a session whose state
    // is not active.
    changeMediaSessionState(ZelMediaSessionState::active(ZelMediaSessionPlayingState::playing),
                            false);
    // On the cast path this runs only after the channel is activated, possibly after a token
    // request, so it checks again that the session exists and is open.
    auto rest = [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->isClosed())
            return;
        // The cast channel is handed the playback options before its completion runs, so the start
        // date is still set at that point and is cleared afterwards.
        if (const auto options = self->config_ ? self->config_->playbackOptions() : nullptr)
            options->startDate.reset();
        self->createAdvertisementTimer();
        self->notifyObservers([&](auto& o) { o.willPlay(*self); });
        self->toDelegate([](auto& d) { d.didReceivePlaySignal(); });
    };
    const auto selected = selectedSessionController();
    // With the cast channel already selected the test fails and rest() runs at once, so a play
    // reported by that channel does not begin another handover.
    if (!isClosed() && ZelChromeCastConnection::make()->castState() == ZelCastState::connected &&
        (!selected || selected->type() != ZelMediaPlaybackChannelType::chromeCast)) {
        changeController(ZelMediaPlaybackChannelType::chromeCast, std::move(rest));
        return;
    }
    rest();
}

void ZelMediaSession::didReceivePauseSignal() {
    changeMediaSessionState(ZelMediaSessionState::active(ZelMediaSessionPlayingState::paused),
                            false);
    // The next play signal creates the timer again.
    stopAdTimer();
    notifyObservers([&](auto& o) { o.willPause(*this); });
    toDelegate([](auto& d) { d.didReceivePauseSignal(); });
}

void ZelMediaSession::didReceiveItemReachedEndSignal() {
    notifyObservers([&](auto& o) { o.videoReachedEnd(*this); });
    toDelegate([](auto& d) { d.didReceiveItemReachedEndSignal(); });
    std::weak_ptr<ZelMediaSession> weak = weak_from_this();
    // The session is completed in the slot's callback, not here. The callback holds it weakly, so
    // a waiting postroll does not keep the session alive.
    loadAdItemSlot(ZelAdSlotType::postroll, [weak] {
        if (auto self = weak.lock())
            self->completeSession();
    });
}

void ZelMediaSession::seekingDidStart() {
    notifyObservers([&](auto& o) { o.seekingDidStart(*this); });
    toDelegate([](auto& d) { d.seekingDidStart(); });
}

void ZelMediaSession::seekingDidEnd() {
    notifyObservers([&](auto& o) { o.seekingDidEnd(*this); });
    toDelegate([](auto& d) { d.seekingDidEnd(); });
}

void ZelMediaSession::availableAudioTracks(const std::vector<ZelMediaAudioTrack>& tracks) {
    notifyObservers([&](auto& o) { o.availableAudioTracks(*this, tracks); });
    toDelegate([&](auto& d) { d.availableAudioTracks(tracks); });
}

void ZelMediaSession::outputChannelDidChangeTo(ZelMediaSessionOutputChannel channel) {
    // Judged as the change arrives: only a session that was playing then is resumed, so that a
    // viewer's pause survives any route change.
    const auto current = state();
    const auto* active = current ? current->asActive() : nullptr;
    // A missing state, or one that is not active, counts as not playing.
    const bool wasPlaying = active && active->state == ZelMediaSessionPlayingState::playing;
    platform::RunLoop::main()->post([self = shared_from_this(), channel, wasPlaying] {
        self->handleOutputChange(channel, wasPlaying);
    });
}

void ZelMediaSession::handleOutputChange(ZelMediaSessionOutputChannel channel, bool wasPlaying) {
    notifyObservers([&](auto& o) { o.mediaSessionDidChangeOutputChannelTo(*this, channel); });
    toDelegate([&](auto& d) { d.outputChannelDidChangeTo(channel); });
    // Asked after the notifications, since an observer or the delegate may close the session in
    // response.
    if (isClosed())
        return;
    // Both moments count: playing when the change arrived, and still active now. A session that
    // has since gone to an error is not restarted.
    if (wasPlaying && state_->value().isActive())
        play();
    if (channel != ZelMediaSessionOutputChannel::airPlay)
        return;
    // Nudging the position makes the external output pick the picture up. The nudges are not
    // cancelled by later output changes and keep the session until they have fired.
    for (const double delay : airPlayNudgeDelays)
        platform::RunLoop::main()->postAfter(delay, [self = shared_from_this()] {
            // The channel is looked up when the nudge fires, so after a handover it goes to the
            // channel selected by then.
            if (auto selected = self->selectedSessionController())
                selected->seekBy(-0.01, nullptr);
        });
}

void ZelMediaSession::adTagTrigger(const std::vector<ZelAdvertisementItem>& adItems) {
    const auto advertisement = config_ ? config_->advertisement() : nullptr;
    // Items go behind those already listed and are not compared with them: a tag delivered twice
    // leaves its items in the list twice.
    if (advertisement)
        advertisement->adItems.insert(advertisement->adItems.end(), adItems.begin(), adItems.end());
}

} // namespace zel
