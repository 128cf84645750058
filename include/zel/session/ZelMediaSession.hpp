#pragma once

#include "zel/ZelError.hpp"
#include "zel/ZelObservable.hpp"
#include "zel/platform/rx/Observable.hpp"
#include "zel/platform/rx/ValueRelay.hpp"
#include "zel/providers/ZelAdvertisementProvider.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelMediaPlaybackChannel.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/session/ZelMediaSessionObserver.hpp"
#include "zel/session/ZelMediaSessionState.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

namespace platform {
class Timer;
namespace av {
class AssetResourceLoaderDelegate;
}
namespace rx {
class DisposeBag;
}
} // namespace platform

class ZelAdLayer;
class ZelChromeCastPlaybackChannel;
class ZelMediaSessionStaticStreamData;
class ZelAdvertisementProviderFactory;
class ZelAnalytics;
class ZelAnalyticsFactory;
class ZelDRMProvider;
class ZelDRMProviderFactory;
class ZelLayerManager;
class ZelPlayerConfig;
class ZelURLAsset;

/// Runs the playback of one stream for one player: owns the playback channels, the providers,
/// the analytics handlers, the ad layer and a cast connection; keeps its state in a relay;
/// forwards commands to the selected channel and relays the channels' signals to its
/// observers and then to its signals delegate. Made, commanded and closed on the main loop.
///
/// Subscriptions the session makes hold it until `close()`, which ends them all; after
/// `close()` every call does nothing.
class ZelMediaSession : public ZelMediaPlaybackControlable,
                        public ZelMediaPlaybackSignals,
                        public ZelMediaPlaybackSignalsDelegate,
                        public ZelChromeCastConnectionDelegate,
                        public ZelAdvertisementProviderDelegate,
                        public ZelObservable<ZelMediaSessionObserver>,
                        public std::enable_shared_from_this<ZelMediaSession> {
public:
    using StateRelay = platform::rx::ValueRelay<ZelMediaSessionState>;
    /// Makes the content-key delegate that answers a protected asset's key requests from the
    /// DRM provider. The built-in content-key loader unless replaced (tests may).
    using ContentKeyDelegateMaker =
        std::function<std::shared_ptr<platform::av::AssetResourceLoaderDelegate>(
            const std::shared_ptr<ZelDRMProvider>&)>;

    /// Ad clock interval, in seconds of playback.
    static constexpr double adClockInterval = 1.0;
    /// A longer gap between the content's positions (reported ten times a second while it
    /// plays) is a wait, not playback.
    static constexpr double adClockWaitGap = 0.5;
    /// After a change to an AirPlay output the position is nudged back this often.
    static constexpr double airPlayNudgeDelays[] = {4.0, 10.0};

    /// State `readyToInitialize`, with an advertisement provider (the factory's fallback when
    /// the client is not registered), a DRM provider when DRM is enabled, and one analytics
    /// handler per entry of a registered type. No channel yet.
    static std::shared_ptr<ZelMediaSession>
    create(std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerConfig> config,
           const ZelAdvertisementProviderFactory& advertisementProviderFactory,
           const ZelDRMProviderFactory& drmProviderFactory,
           const ZelAnalyticsFactory& analyticsFactory,
           std::shared_ptr<ZelLayerManager> layerManager,
           std::optional<platform::rx::Observable<bool>> isMaster);
    ~ZelMediaSession() override;
    ZelMediaSession(const ZelMediaSession&) = delete;
    ZelMediaSession& operator=(const ZelMediaSession&) = delete;

    static void setContentKeyDelegateMaker(ContentKeyDelegateMaker maker);

    /// Null after `close()`.
    const std::shared_ptr<ZelPlayerConfig>& config() const { return config_; }
    const std::shared_ptr<ZelURLAsset>& asset() const { return asset_; }
    /// The current state first, then every new one, on the thread that sets it. Delivers
    /// nothing after `close()`.
    platform::rx::Observable<ZelMediaSessionState> stateObservable() const;
    /// None after `close()`.
    std::optional<ZelMediaSessionState> state() const;

    std::shared_ptr<ZelMediaPlaybackSignalsDelegate> delegate() const override {
        return delegate_.lock();
    }
    /// Held weakly.
    void setDelegate(const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& delegate) override {
        delegate_ = delegate;
    }

    /// Subscribes to its own state and the asset, goes `initializing` and makes the local
    /// channel; ends in `active` with `initializing`, or in `error`.
    void initialize();

    /// The selected channel's stream data; without an active channel the first channel's;
    /// without any channel (before `initialize()`, after `close()`) neutral values: no item,
    /// nothing playing, on the device.
    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const override;

    /// Plays through the pre-roll slot, after the heartbeat's start when one is due. Only in
    /// `active` and `completed`; nothing while an ad plays.
    void play() override;
    void pause() override;
    /// Pauses and stops the heartbeat.
    void stop();
    /// From `active`: stops (unless external playback may go on) and goes `suspended`. From
    /// `suspended` with an error: replaces the suspension. Otherwise nothing.
    void suspend(std::optional<ZelError> error, bool continueExternalPlayback);
    /// Leaves `suspended` for `active` with `paused`, playing again when playback ran before.
    /// An error suspension is left only when `restoring`.
    void resume(bool restoring);
    void restore() { resume(true); }
    /// Ends the session for good: observers get `willClose` then `didClose`, channels are
    /// reset, every timer and subscription ends and the references to the player's objects
    /// are dropped.
    void close();

    // Forwarded to the selected channel; nothing happens without one.
    void mute() override;
    void unmute() override;
    void changeVolume(float volume) override;
    void seek(double fraction, std::shared_ptr<ZelSeekSequence> sequence,
              Completion completion) override;
    void seekBy(double seconds, Completion completion) override;
    void seekToDate(std::chrono::system_clock::time_point date, Completion completion) override;
    void selectAudioTrack(const ZelMediaAudioTrack& track) override;

    // Signals of the channels.
    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override;
    void positionDidChangeTo(float percent, float seconds) override;
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange& range) override;
    void bufferDidChangeTo(float buffer) override;
    void volumeDidChangeTo(float volume) override;
    void mutedDidChangeTo(bool muted, float targetValue) override;
    void loadingDidChangeTo(bool isLoading) override;
    void didReceivePlaySignal() override;
    void didReceivePauseSignal() override;
    void didReceiveItemReachedEndSignal() override;
    void seekingDidStart() override;
    void seekingDidEnd() override;
    void availableAudioTracks(const std::vector<ZelMediaAudioTrack>& tracks) override;
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel channel) override;
    void adTagTrigger(const std::vector<ZelAdvertisementItem>& adItems) override;

    // The cast connection.
    void sessionDidStart(ZelChromeCastConnection& connection,
                         const std::shared_ptr<ZelChromeCastSession>& session) override;
    void sessionDidEnd(ZelChromeCastConnection& connection,
                       const std::shared_ptr<ZelChromeCastSession>& session) override;

    // The advertisement provider.
    void advertisementProviderDidStartSlot(ZelAdvertisementProvider& provider,
                                           const std::vector<ZelAdvertisementItem>& items) override;
    void advertisementProviderDidEndSlot(ZelAdvertisementProvider& provider,
                                         const std::vector<ZelAdvertisementItem>& items) override;

    // For the component's own parts (casting, control layers).
    /// Hands playback over to a channel of `type`, continuing at the same position, audio
    /// track and playing condition. Only a master's active session goes to the cast channel;
    /// the token for the receiver comes from the heartbeat first when casting asks for one.
    /// `completion` runs once the new channel is active, never when the handover is refused
    /// or fails; a failed token puts the session into `error` 1201 with no channel selected.
    void changeController(ZelMediaPlaybackChannelType type, Completion completion);
    /// The first active channel, or null.
    std::shared_ptr<ZelMediaPlaybackChannel> selectedSessionController() const;
    const std::vector<std::shared_ptr<ZelMediaPlaybackChannel>>& sessionControllers() const {
        return sessionControllers_;
    }
    const std::shared_ptr<ZelChromeCastConnection>& chromeCastConnection() const {
        return chromeCastConnection_;
    }
    /// Null after `close()`.
    const std::shared_ptr<ZelAdvertisementProvider>& advertisementProvider() const {
        return advertisementProvider_;
    }

private:
    ZelMediaSession(std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerConfig> config,
                    std::shared_ptr<ZelLayerManager> layerManager,
                    std::optional<platform::rx::Observable<bool>> isMaster);

    void createAnalyticsItems(const ZelAnalyticsFactory& factory);
    void createAvPlayerController();
    void initializationCompleted(const std::optional<ZelError>& error);
    void setupAdvertisementProvider();
    void startController();
    bool shouldAutoplay() const;
    void setState(ZelMediaSessionState state);
    void changeMediaSessionState(ZelMediaSessionState state, bool ignoreSuspension);
    void subscribeOnMediaSessionStateChange();
    void subscribeOnZelURLAssetStateChange();
    void subscribeOnSessionControllerError();
    void subscribeOnIsMasterChange();
    bool isChannelTypeAvailable(ZelMediaSessionOutputChannel type);
    bool shouldStartHeartbeat() const;
    bool heartbeatInitializing() const;
    void startHeartbeat(std::function<void()> onInitialized);
    void suspendOnHeartbeatError(const ZelError& error);
    // The handover between the local and the cast channel.
    void stopAdvertisement();
    std::shared_ptr<ZelMediaSessionStaticStreamData> deactivateSelectedControllerAndCaptureData();
    void activateController(ZelMediaPlaybackChannelType type,
                            std::shared_ptr<ZelMediaSessionStaticStreamData> streamData,
                            Completion completion);
    void activateAVPlayerController(std::shared_ptr<ZelMediaSessionStaticStreamData> streamData,
                                    Completion completion);
    void activateChromeCastController(std::shared_ptr<ZelMediaSessionStaticStreamData> streamData,
                                      Completion completion);
    void finishChromeCastActivation(std::shared_ptr<ZelMediaSessionStaticStreamData> streamData,
                                    Completion completion);
    /// The session's cast channel, made on first use; null while casting has installed none.
    std::shared_ptr<ZelChromeCastPlaybackChannel> createChromeCastController();
    void playAfterPrerollCheck();
    void handleOutputChange(ZelMediaSessionOutputChannel channel, bool wasPlaying);

    // Ad slots.
    std::optional<std::vector<ZelAdvertisementItem>> composeAdItemQueue(ZelAdSlotType type) const;
    void loadAdItemSlot(ZelAdSlotType type, Completion completionEmptySlot);
    void createAdvertisementTimer();
    void stopAdTimer();
    void notePositionForAdClock();
    /// The content played through the ad clock's last second, without a wait.
    bool playedSinceAdTick();
    void completeSession();
    bool isSuspended() const { return state_ && state_->value().isSuspended(); }

    template <class F> void notifyObservers(F&& event) {
        for (const auto& observer : observers())
            event(*observer);
    }
    template <class F> void toDelegate(F&& signal) {
        if (auto receiver = delegate_.lock())
            signal(*receiver);
    }
    bool isClosed() const { return !state_; }

    std::shared_ptr<ZelPlayerConfig> config_;
    const std::shared_ptr<ZelURLAsset> asset_;
    std::optional<platform::rx::Observable<bool>> isMaster_;
    std::vector<std::shared_ptr<ZelMediaPlaybackChannel>> sessionControllers_;
    const std::shared_ptr<ZelChromeCastConnection> chromeCastConnection_;
    std::shared_ptr<StateRelay> state_;
    platform::rx::DisposablePtr errorSubscription_;
    std::shared_ptr<ZelLayerManager> layerManager_;
    std::shared_ptr<ZelAdvertisementProvider> advertisementProvider_;
    std::shared_ptr<platform::Timer> adTimer_;
    std::int64_t passedPlaybackTime_ = 0;
    // Positions flow only while the content really plays, so a gap in them is a wait (a stall
    // for data, a seek landing): to the ad clock it is a pause, which loses the second under
    // way.
    std::optional<double> lastPositionAt_;
    bool waitedSinceAdTick_ = false;
    // The slot handed to the provider last, until it ends; a provider may end it with an
    // empty list.
    std::optional<ZelAdSlotType> requestedSlotType_;
    /// A post-roll ended while suspended: the session completes on `resume`.
    bool completeOnResume_ = false;
    const std::shared_ptr<ZelAdLayer> adLayer_;
    std::shared_ptr<ZelDRMProvider> drmProvider_;
    std::optional<std::vector<std::shared_ptr<ZelAnalytics>>> analyitcs_;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    std::weak_ptr<ZelMediaPlaybackSignalsDelegate> delegate_;
};

} // namespace zel
