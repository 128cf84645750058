/*
 * Passes calls on the player to three collaborators that may each be absent: the media session for
 * playback, the mode for fullscreen and inline, and the layer manager for views. A missing one
 * generally means a no-op or a neutral default. Suspending stores the master flag in the player's
 * state and resuming reads it back, so those two methods depend on each other and on the registry.
 * Mode and output channel changes end in observer notifications or a swapped external playback
 * layer.
 */
#include "zel/ZelPlayer.hpp"
#include "zel/core/threading/MainLoopCheck.hpp"

#include "zel/ZelPlayerCustomLayerDelegate.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/platform/ui/Orientation.hpp"
#include "zel/player/ZelPlayerRegistry.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"

namespace zel {

namespace {

// Null covers both no session and a session without a selected channel, so the volume and seek
// methods need only one test.
std::shared_ptr<ZelMediaPlaybackChannel>
selectedChannel(const std::shared_ptr<ZelMediaSession>& session) {
    return session ? session->selectedSessionController() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Playback

void ZelPlayer::pause() {
    ZEL_ASSERT_MAIN_LOOP();
    if (mediaSession_)
        mediaSession_->pause();
}

void ZelPlayer::mute() {
    ZEL_ASSERT_MAIN_LOOP();
    if (mediaSession_)
        mediaSession_->mute();
}

void ZelPlayer::unmute() {
    ZEL_ASSERT_MAIN_LOOP();
    if (mediaSession_)
        mediaSession_->unmute();
}

bool ZelPlayer::isMuted() const {
    ZEL_ASSERT_MAIN_LOOP();
    return mediaSession_ && mediaSession_->streamData()->isMuted();
}

float ZelPlayer::volume() const {
    ZEL_ASSERT_MAIN_LOOP();
    return mediaSession_ ? mediaSession_->streamData()->volume() : 0.0f;
}

// Goes to the selected channel, unlike mute and unmute, which go to the session; without a channel
// the value is dropped, not kept for later.
void ZelPlayer::changeVolume(float volume) {
    ZEL_ASSERT_MAIN_LOOP();
    if (auto channel = selectedChannel(mediaSession_))
        channel->changeVolume(volume);
}

void ZelPlayer::seek(double fraction) {
    ZEL_ASSERT_MAIN_LOOP();
    if (auto channel = selectedChannel(mediaSession_))
        channel->seek(fraction, nullptr, nullptr);
}

void ZelPlayer::seekBy(double seconds) {
    ZEL_ASSERT_MAIN_LOOP();
    if (auto channel = selectedChannel(mediaSession_))
        channel->seekBy(seconds, nullptr);
}

// No session, no stream data and stream data without a track list all give the same empty vector.
std::vector<ZelMediaAudioTrack> ZelPlayer::audioTracks() const {
    ZEL_ASSERT_MAIN_LOOP();
    if (!mediaSession_)
        return {};
    auto streamData = mediaSession_->streamData();
    auto tracks = streamData ? streamData->audioTracks() : std::nullopt;
    return tracks.value_or(std::vector<ZelMediaAudioTrack>{});
}

void ZelPlayer::selectAudioTrack(const ZelMediaAudioTrack& track) {
    ZEL_ASSERT_MAIN_LOOP();
    if (mediaSession_)
        mediaSession_->selectAudioTrack(track);
}

// With a session the date goes straight to the selected channel; without one it waits in the
// configuration's playback options, and with neither it is lost.
void ZelPlayer::seekToDate(std::chrono::system_clock::time_point date) {
    ZEL_ASSERT_MAIN_LOOP();
    if (!mediaSession_) {
        // The session seeks there once it starts.
        if (config_)
            config_->playbackOptions()->startDate = date;
        return;
    }
    if (auto channel = selectedChannel(mediaSession_))
        channel->seekToDate(date, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Suspension

void ZelPlayer::suspend(bool continueExternalPlayback) {
    ZEL_ASSERT_MAIN_LOOP();
    // A repeated suspend must stop here: the first one has already cleared the master flag, so
    // going on would overwrite suspended(master) with suspended(notMaster).
    if (!state_ || state_->value().isSuspended())
        return;
    if (mode_)
        mode_->suspend();
    if (mediaSession_)
        mediaSession_->suspend(std::nullopt, continueExternalPlayback);
    // This has to come before the flag is cleared, because `resume` learns from the stored value
    // whether the player was master.
    setState(State::suspended(isMaster_));
    // Only the mode hears of it: the registry keeps no master until one is named.
    setIsMaster(false);
}

void ZelPlayer::resume() {
    ZEL_ASSERT_MAIN_LOOP();
    if (!state_)
        return;
    const auto current = state_->value();
    const auto* suspended = current.asSuspended();
    if (!suspended)
        return;
    // The stored role comes back only if nobody holds it now. If A was suspended as master and B
    // was made master meanwhile, `masterPlayer` returns B and A's flag stays false; with no master
    // in the registry, A takes the role again.
    if (!ZelPlayerRegistry::sharedInstance().masterPlayer())
        setIsMaster(suspended->isMaster);
    if (mode_)
        mode_->resume();
    // The local copy keeps the session alive through both calls. A player suspended without a
    // session returns to the step where its configuration is known, as there is nothing to
    // continue.
    if (auto session = mediaSession_) {
        session->resume(false);
        setState(State::activeMediaSession(session));
    } else {
        setState(State::initializing(InitializingState::configProvided));
    }
}

// A suspended player's session is resumed twice, first with false inside `resume` and then with
// true. When the player is not suspended, `resume` returns early and only the call with true
// reaches the session.
void ZelPlayer::restore() {
    ZEL_ASSERT_MAIN_LOOP();
    resume();
    if (mediaSession_)
        mediaSession_->resume(true);
}

// ---------------------------------------------------------------------------------------------
// Mode

void ZelPlayer::changePlayerMode(ZelPlayerModeState target) {
    ZEL_ASSERT_MAIN_LOOP();
    if (!mode_ || mode_->state() == target)
        return;
    // The change is requested as an orientation: portrait for inline, landscape left for any other
    // target. The mode's state is not set here.
    mode_->receivedFullscreenChangeRequest(target == ZelPlayerModeState::inline_
                                               ? platform::ui::InterfaceOrientation::portrait
                                               : platform::ui::InterfaceOrientation::landscapeLeft);
}

ZelPlayerModeState ZelPlayer::currentPlayerMode() const {
    ZEL_ASSERT_MAIN_LOOP();
    return mode_ ? mode_->state() : ZelPlayerModeState::inline_;
}

// Without a mode both callbacks are discarded, so the completion must not be relied on for
// cleanup.
void ZelPlayer::addPlayerModeChangeAnimation(ModeChangeAnimation animation,
                                             ModeChangeCompletion completion) {
    ZEL_ASSERT_MAIN_LOOP();
    if (mode_)
        mode_->stateChangeAnimations.push_back({this, std::move(animation), std::move(completion)});
}

void ZelPlayer::willChangeToFullscreen() {
    notifyObservers([&](ZelPlayerObserver& o) {
        o.zelPlayerWillChangePlayerModeState(*this, ZelPlayerModeState::fullscreen);
    });
}

void ZelPlayer::willChangeToInline() {
    notifyObservers([&](ZelPlayerObserver& o) {
        o.zelPlayerWillChangePlayerModeState(*this, ZelPlayerModeState::inline_);
    });
}

// The state is read from the mode once, before the observers run, so they are all told the same
// value even if one of them starts another change.
void ZelPlayer::didChangeToFullscreen(ZelPlayerMode& mode) {
    const auto reached = mode.state();
    notifyObservers(
        [&](ZelPlayerObserver& o) { o.zelPlayerDidChangePlayerModeState(*this, reached); });
}

void ZelPlayer::didChangeToInline(ZelPlayerMode& mode) {
    const auto reached = mode.state();
    notifyObservers(
        [&](ZelPlayerObserver& o) { o.zelPlayerDidChangePlayerModeState(*this, reached); });
}

// ---------------------------------------------------------------------------------------------
// Layers

void ZelPlayer::replaceControlLayer(const std::shared_ptr<ZelPlayerControlLayer>& layer) {
    ZEL_ASSERT_MAIN_LOOP();
    if (layerManager_ && layer)
        layerManager_->updateWithOverlay(layer);
}

std::optional<std::vector<std::shared_ptr<platform::ui::View>>>
ZelPlayer::controlLayer(ZelLayerType type) const {
    ZEL_ASSERT_MAIN_LOOP();
    if (!layerManager_)
        return std::nullopt;
    return layerManager_->layers(type);
}

// With no layer manager or a null view, the completion is dropped without being called; the same
// holds for `removeLayer`.
void ZelPlayer::insertLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType type,
                            bool animated, LayerCompletion completion) {
    ZEL_ASSERT_MAIN_LOOP();
    if (layerManager_ && view)
        layerManager_->insert(view, type, animated, std::move(completion));
}

void ZelPlayer::removeLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType type,
                            bool animated, LayerCompletion completion) {
    ZEL_ASSERT_MAIN_LOOP();
    if (layerManager_ && view)
        layerManager_->removeLayer(view, type, animated, std::move(completion));
}

void ZelPlayer::hideLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType,
                          bool animated, LayerCompletion completion) {
    ZEL_ASSERT_MAIN_LOOP();
    // The layer manager finds the view under any type and leaves an unknown view alone.
    if (layerManager_)
        layerManager_->hideLayer(view, animated, std::move(completion));
}

void ZelPlayer::showLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType,
                          bool animated, LayerCompletion completion) {
    ZEL_ASSERT_MAIN_LOOP();
    if (layerManager_)
        layerManager_->showLayer(view, animated, std::move(completion));
}

// ---------------------------------------------------------------------------------------------
// Features

bool ZelPlayer::requestAccess(ZelFeatureType feature) const {
    ZEL_ASSERT_MAIN_LOOP();
    // Without a configuration there are no feature rules to ask, so access is granted.
    return !config_ || config_->features().requestAccess(feature);
}

// ---------------------------------------------------------------------------------------------
// Output channels

void ZelPlayer::mediaSessionDidChangeOutputChannelTo(ZelMediaSessionOutputChannel channel) {
    if (!layerManager_)
        return;
    const auto stacked = layerManager_->layers(ZelLayerType::externalPlayback);
    const auto current = stacked ? stacked->front() : nullptr;
    if (channel == ZelMediaSessionOutputChannel::avPlayer) {
        if (current)
            layerManager_->removeLayer(current, ZelLayerType::externalPlayback, true);
        return;
    }
    // A view already on screen is reused if it is itself a `ZelPlayerLayer`, so a switch between
    // two external channels keeps it. The cast gives null for no view and for another kind of
    // view, and both lead to a new layer.
    std::shared_ptr<ZelPlayerLayer> layer = std::dynamic_pointer_cast<ZelPlayerLayer>(current);
    if (!layer) {
        // A delegate's answer is final: if it returns null, no built-in layer takes its place and
        // nothing is inserted.
        if (customLayerDelegate_)
            layer = customLayerDelegate_->externalPlaybackLayer(*this, channel);
        else
            layer = ZelPlayerExternalPlaybackLayer::create();
    }
    if (!layer)
        return;
    if (auto builtIn = std::dynamic_pointer_cast<ZelPlayerExternalPlaybackLayer>(layer))
        builtIn->setType(channel); // relabels it
    if (auto view = layer->layerView())
        layerManager_->insert(view, ZelLayerType::externalPlayback, true);
}

} // namespace zel
