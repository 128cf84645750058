#pragma once

#include "zel/ZelError.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/session/ZelMediaPlaybackChannel.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelTimedMetaDataObserverDelegate.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

namespace platform {
class SerialQueue;
namespace av {
class AssetResourceLoaderDelegate;
class UrlAsset;
} // namespace av
namespace rx {
class DisposeBag;
class Disposable;
} // namespace rx
} // namespace platform

class AVPlayerStreamDataProvider;
class ZelAdvertisement;
class ZelAnalytics;
class ZelPlayerPictureTarget;
class ZelSeekSequence;
class ZelTimedMetaDataObserver;
class ZelURLAsset;
struct ZelFeatureConfig;

/// The local playback channel: plays the session's stream on the device through one media
/// player, keeps the stream's live values and turns every change of the player into a signal
/// for its delegate. Made once per media session, on the main loop.
class ZelMediaSessionControllerAVPlayer
    : public ZelMediaPlaybackChannel,
      public ZelTimedMetaDataObserverDelegate,
      public std::enable_shared_from_this<ZelMediaSessionControllerAVPlayer> {
public:
    /// None when the item is ready and observed, else the error.
    using OnCompletion = std::function<void(const std::optional<ZelError>&)>;
    /// Makes the content-key delegate of one loaded asset; empty when the video has no DRM.
    using ResourceLoaderDelegateMaker =
        std::function<std::shared_ptr<platform::av::AssetResourceLoaderDelegate>()>;

    static constexpr const char* resourceLoaderQueueLabel = "zelPlayer.assetResourceLoading.drm";
    /// Seconds between two position reports.
    static constexpr double positionInterval = 0.1;

    /// Starts loading the asset's stream URL and returns; `onCompletion` runs once, later,
    /// unless the channel is reset first. `playerView` receives the player when the first
    /// load succeeded. Only the advertisement's trigger path and the feature map's casting
    /// entry are read.
    static std::shared_ptr<ZelMediaSessionControllerAVPlayer>
    create(std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerPictureTarget> playerView,
           ResourceLoaderDelegateMaker drmProvider,
           const std::shared_ptr<ZelAdvertisement>& advertisement,
           std::optional<std::vector<std::shared_ptr<ZelAnalytics>>> analytics, bool isActive,
           const ZelFeatureConfig& features, OnCompletion onCompletion);

    ~ZelMediaSessionControllerAVPlayer() override;

    // The channel.
    ZelMediaPlaybackChannelType type() const override { return type_; }
    bool isActive() const override { return isActive_; }
    std::shared_ptr<ZelErrorListener> errorListener() const override { return errorListener_; }
    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const override;
    std::shared_ptr<ZelMediaPlaybackSignalsDelegate> delegate() const override {
        return delegate_.lock();
    }
    /// Held weakly. Every assignment, also of null, evaluates the output route at once, so a
    /// new delegate learns the current output channel.
    void setDelegate(const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& delegate) override;
    void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override;
    /// Only stops being the active channel; playback is not touched.
    void deactivate() override { isActive_ = false; }
    /// Ends all activity: pending loading, observations, the item, analytics tracking and the
    /// delegate. The channel is not loaded again.
    void reset() override;

    // Commands.
    void play() override;
    void pause() override;
    void seek(double fraction, std::shared_ptr<ZelSeekSequence> sequence,
              Completion completion) override;
    void seekBy(double seconds, Completion completion) override;
    void seekToDate(std::chrono::system_clock::time_point date, Completion completion) override;
    void mute() override;
    void unmute() override;
    void changeVolume(float volume) override;
    void selectAudioTrack(const ZelMediaAudioTrack& track) override;

    /// The audio route changed: signals the output channel and, when the stream URL has
    /// expired, drops the item and asks the asset for a new URL (the next valid URL reloads).
    void outputDidChange();
    /// The item played to its end; the end signal follows with the pause the player makes.
    void playerDidFinishPlaying();

    void
    timedMetaDataObserverDidLoadAdItems(ZelTimedMetaDataObserver& observer,
                                        const std::vector<ZelAdvertisementItem>& items) override;

    // Inside the component: the player, the asset and the state of loading and observation.
    const std::shared_ptr<platform::av::MediaPlayer>& player() const { return player_; }
    const std::shared_ptr<ZelURLAsset>& asset() const { return asset_; }
    const std::string& triggerUrlPath() const { return triggerUrlPath_; }
    const std::shared_ptr<ZelTimedMetaDataObserver>& metaDataObserver() const {
        return metaDataObserver_;
    }
    const std::shared_ptr<platform::av::AssetResourceLoaderDelegate>&
    resourceLoaderDelegate() const {
        return resourceLoaderDelegate_;
    }
    const std::shared_ptr<platform::SerialQueue>& resourceLoaderDispatchQueue() const {
        return resourceLoaderDispatchQueue_;
    }
    bool hasPositionObserver() const { return positionObserver_.has_value(); }
    /// Whether the observations are in place (after a successful first load, until reset).
    bool isObserving() const;
    /// The slider scrub of the last fraction seek. While it runs (set and not ended), the
    /// play/pause, position and loading observations change nothing and signal nothing.
    const std::shared_ptr<ZelSeekSequence>& seekSequence() const { return seekSequence_; }
    void setSeekSequence(std::shared_ptr<ZelSeekSequence> sequence) {
        seekSequence_ = std::move(sequence);
    }

    /// The time a fraction seek goes to: of the duration on demand, of the seekable window
    /// live; none when the stream type is unknown or no finite time fits. A fraction so large
    /// that the time overflows (the session's way of asking for the live edge) names the end
    /// of the seekable range, so the player is never handed an infinite time.
    std::optional<double> fractionSeekTarget(double fraction) const;

protected:
    ZelMediaSessionControllerAVPlayer(
        std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerPictureTarget> playerView,
        ResourceLoaderDelegateMaker drmProvider,
        const std::shared_ptr<ZelAdvertisement>& advertisement,
        std::optional<std::vector<std::shared_ptr<ZelAnalytics>>> analytics, bool isActive,
        const ZelFeatureConfig& features);

private:
    using Continuation = std::function<void(const std::optional<ZelError>&)>;

    // Loading.
    void startFirstLoad(OnCompletion onCompletion);
    void loadPlayerItem(const platform::Url& streamUrl, Continuation onCompletion);
    void preloadAsset(const std::shared_ptr<platform::av::UrlAsset>& asset,
                      Continuation continuation);
    void preloadPlayerItem(const std::shared_ptr<platform::av::PlayerItem>& item,
                           Continuation onCompletion);
    void setupResourceLoaderDelegate(platform::av::UrlAsset& asset);
    void setupMetaDataObserver(const std::shared_ptr<platform::av::PlayerItem>& item);
    void firstLoadCompleted(const std::optional<ZelError>& result,
                            const OnCompletion& onCompletion);
    void setupAudioSession();

    // Observation.
    void subscribeOnStreamUrlState();
    void observePlayer();
    void observeEndOfItem(const platform::av::PlayerItem* item);
    void timeControlStatusChanged(platform::av::TimeControlStatus status);
    void subscribeToAVPlayerPlaybackPosition();
    void removePositionObserver();
    void positionTick(double seconds);
    void durationChanged(const std::optional<double>& duration);
    void seekableRangesChanged(const std::optional<std::vector<platform::av::TimeRange>>& ranges);
    void loadingStateChanged(bool isLoading);
    void loadedRangesChanged(const std::optional<std::vector<platform::av::TimeRange>>& ranges);
    void volumeChanged(float volume);
    void mutedChanged(bool muted);
    void retrieveAlternativeAudioTracks(const platform::av::PlayerItem& item);
    void refreshStreamUrlIfNeeded();
    void removeNotificationObservers();

    // Commands.
    void performSeekRequest(double seconds, Completion completion);
    void seekCompleted(const Completion& completion);
    void scrubEnded();

    // Arithmetic.
    void updatePositionsInStreamData(float seconds);
    float calculatePositionInPercent(float seconds) const;
    float calculateBuffer(float bufferEnd) const;
    bool isScrubbing() const;

    template <class F> void toDelegate(F&& signal) {
        if (auto receiver = delegate_.lock())
            signal(*receiver);
    }

    const ZelMediaPlaybackChannelType type_ = ZelMediaPlaybackChannelType::avPlayer;
    bool isActive_;
    bool isReset_ = false;
    std::shared_ptr<platform::av::MediaPlayer> player_;
    std::shared_ptr<AVPlayerStreamDataProvider> streamData_;
    std::shared_ptr<ZelErrorListener> errorListener_;
    std::weak_ptr<ZelMediaPlaybackSignalsDelegate> delegate_;
    const std::shared_ptr<ZelURLAsset> asset_;
    std::shared_ptr<ZelPlayerPictureTarget> playerView_;
    Continuation assetPreloadCompletion_;
    // Each key loading answers only while it is the latest one: a reload that starts while an
    // earlier load waits for its keys supersedes that load.
    std::uint64_t preloadGeneration_ = 0;
    std::shared_ptr<platform::rx::Disposable> itemPreloadDisposable_;
    std::optional<platform::av::TimeObserverToken> positionObserver_;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    std::shared_ptr<ZelSeekSequence> seekSequence_;
    std::optional<std::vector<std::shared_ptr<ZelAnalytics>>> analytics_;
    ResourceLoaderDelegateMaker drmProvider_;
    const std::shared_ptr<platform::SerialQueue> resourceLoaderDispatchQueue_;
    std::shared_ptr<platform::av::AssetResourceLoaderDelegate> resourceLoaderDelegate_;
    std::shared_ptr<ZelTimedMetaDataObserver> metaDataObserver_;
    const std::string triggerUrlPath_;
    platform::ObserverHandle endOfItemObserver_;
    platform::ObserverHandle routeChangeObserver_;
};

} // namespace zel
