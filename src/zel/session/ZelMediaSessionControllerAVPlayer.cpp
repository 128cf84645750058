/*
 * Plays one asset through an AVPlayer and turns what the player reports into stream data and
 * delegate signals. Loading runs in steps: preload the asset, make an item current, wait for its
 * status, then attach the metadata observer and seek. After a successful first load the channel
 * observes the player; each observation updates the shared values in `streamData_` first and then
 * tells the delegate. An invalid stream URL is refreshed when the output changes, and the new URL
 * goes through the same loading steps. `reset` cancels pending work and ends the observations.
 */
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAnalytics.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/core/listeners/AVPlayerErrorListener.hpp"
#include "zel/layers/ZelPlayerPictureTarget.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/session/AVPlayerStreamDataProvider.hpp"
#include "zel/session/StreamUrlPolicy.hpp"
#include "zel/session/ZelSeekSequence.hpp"
#include "zel/session/ZelTimedMetaDataObserver.hpp"
#include "zel/session/ZelURLAsset.hpp"

#include <algorithm>
#include <cmath>

namespace zel {

using namespace platform::av;
using platform::NotificationCenter;
using platform::RunLoop;

namespace {

/// Seeks name times with a time scale of 1000.
double mediaTime(double seconds) {
    // For example, 12.34567 becomes 12.346.
    return std::round(seconds * 1000.0) / 1000.0;
}

/// The audio tracks of `item`, none when its asset offers no audible alternatives.
std::optional<std::vector<ZelMediaAudioTrack>> parseAudioTracks(const PlayerItem& item) {
    const auto& asset = item.asset();
    const auto characteristics = asset->availableMediaCharacteristicsWithMediaSelectionOptions();
    // The group is asked for only after the asset has listed audible alternatives. No
    // alternatives, no group and no options all give an empty optional, so a returned list has at
    // least one track.
    if (std::find(characteristics.begin(), characteristics.end(), MediaCharacteristic::audible) ==
        characteristics.end())
        return std::nullopt;
    const auto group = asset->mediaSelectionGroup(MediaCharacteristic::audible);
    if (!group || group->options.empty())
        return std::nullopt;
    const auto selected = item.selectedMediaOption(*group);
    std::vector<ZelMediaAudioTrack> tracks;
    for (const auto& option : group->options) {
        ZelMediaAudioTrack track;
        track.identifier = option.displayName;
        track.language = option.languageCode.value_or("");
        // The display name serves as identifier, so the selected option is matched by it. If
        // nothing is selected, no track is marked.
        track.isSelected = selected && selected->displayName == track.identifier;
        track.displayName = option.localizedDisplayName;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

} // namespace

std::shared_ptr<ZelMediaSessionControllerAVPlayer> ZelMediaSessionControllerAVPlayer::create(
    std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerPictureTarget> playerView,
    ResourceLoaderDelegateMaker drmProvider, const std::shared_ptr<ZelAdvertisement>& advertisement,
    std::optional<std::vector<std::shared_ptr<ZelAnalytics>>> analytics, bool isActive,
    const ZelFeatureConfig& features, OnCompletion onCompletion) {
    // Loading begins after the shared pointer exists: `startFirstLoad` takes `weak_from_this`,
    // which would be empty inside the constructor, and its callbacks would then do nothing.
    std::shared_ptr<ZelMediaSessionControllerAVPlayer> channel(
        new ZelMediaSessionControllerAVPlayer(std::move(asset), std::move(playerView),
                                              std::move(drmProvider), advertisement,
                                              std::move(analytics), isActive, features));
    channel->startFirstLoad(std::move(onCompletion));
    return channel;
}

ZelMediaSessionControllerAVPlayer::ZelMediaSessionControllerAVPlayer(
    std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerPictureTarget> playerView,
    ResourceLoaderDelegateMaker drmProvider, const std::shared_ptr<ZelAdvertisement>& advertisement,
    std::optional<std::vector<std::shared_ptr<ZelAnalytics>>> analytics, bool isActive,
    const ZelFeatureConfig& features)
    : isActive_(isActive), asset_(std::move(asset)), playerView_(std::move(playerView)),
      disposeBag_(std::make_unique<platform::rx::DisposeBag>()), analytics_(std::move(analytics)),
      drmProvider_(std::move(drmProvider)),
      resourceLoaderDispatchQueue_(RunLoop::main()->makeSerialQueue(resourceLoaderQueueLabel)),
      triggerUrlPath_(advertisement ? advertisement->triggerUrlPath.value_or("") : "") {
    // Stream data and error listener are built on this same player, so it has to be made first.
    // Later loads replace its item and keep the player.
    player_ = MediaBackend::shared()->makePlayer();
    const auto casting = features.access(ZelFeatureType::casting);
    // External playback is allowed unless a casting rule exists and denies it.
    player_->setAllowsExternalPlayback(casting ? casting->accessGranted : true);
    streamData_ = std::make_shared<AVPlayerStreamDataProvider>(player_);
    errorListener_ = std::make_shared<AVPlayerErrorListener>(player_);
}

ZelMediaSessionControllerAVPlayer::~ZelMediaSessionControllerAVPlayer() {
    // After a `reset` this finds its handles already cleared and does nothing.
    removeNotificationObservers();
    // The player may outlive the channel in the picture view; leave no observer on it.
    removePositionObserver();
    ZelLogger::sharedInstance().log(ZelLogType::info, ZelOSLog::ZelPlayerAVSessionControllerLog(),
                                    "Release ZelMediaSessionControllerAVPlayer");
}

std::shared_ptr<ZelMediaPlaybackStreamData> ZelMediaSessionControllerAVPlayer::streamData() const {
    return streamData_;
}

void ZelMediaSessionControllerAVPlayer::setDelegate(
    const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& delegate) {
    delegate_ = delegate;
    // A new delegate learns the current output at once, without waiting for a route change. The
    // call may also refresh an invalid stream URL.
    outputDidChange();
}

bool ZelMediaSessionControllerAVPlayer::isObserving() const {
    // The bag is empty until the first load succeeds and null after `reset`, so this is true
    // between the two.
    return disposeBag_ && disposeBag_->size() > 0;
}

// MARK: Loading

void ZelMediaSessionControllerAVPlayer::startFirstLoad(OnCompletion onCompletion) {
    const auto url = asset_ ? asset_->streamUrl() : std::nullopt;
    if (!url || !isPlayableStreamUrl(*url)) {
        // Nothing playable to load: fail the way an item that cannot load fails, later, as a
        // load would.
        auto failure = errorWith(
            ZelErrorType::mediaSessionFailedToLoadPlayerItem, std::nullopt, std::nullopt,
            url ? "Only http and https stream URLs are played" : "The asset holds no stream URL");
        std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
        RunLoop::main()->post([weak, failure, onCompletion] {
            // `reset` clears the bag, so a failure still queued at that moment is not reported.
            if (auto self = weak.lock(); self && self->disposeBag_ && onCompletion)
                onCompletion(failure);
        });
        return;
    }
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    loadPlayerItem(*url, [weak, onCompletion](const std::optional<ZelError>& result) {
        if (auto self = weak.lock())
            self->firstLoadCompleted(result, onCompletion);
    });
}

// Serves the first load, which passes a completion, and later URL refreshes, which pass none. Each
// step starts the next from its callback, and a channel released in between ends the chain.
void ZelMediaSessionControllerAVPlayer::loadPlayerItem(const platform::Url& streamUrl,
                                                       Continuation onCompletion) {
    // The URL travels as one value, exactly as parsed; nothing is spliced into it.
    auto urlAsset = MediaBackend::shared()->makeUrlAsset(streamUrl.absoluteString());
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    preloadAsset(urlAsset, [weak, urlAsset, onCompletion](const std::optional<ZelError>&) {
        // A key-loading error goes on like success: the item's own status decides.
        auto self = weak.lock();
        if (!self)
            return;
        // The key delegate is attached before the item exists, so key requests raised while the
        // item loads can be answered.
        self->setupResourceLoaderDelegate(*urlAsset);
        // Read before the item is replaced, since the new item's position could overwrite it.
        // After a refresh at 73.2 seconds the new item is sent to 73.2.
        const double remembered = self->streamData_->values.positionSeconds;
        auto item = PlayerItem::create(urlAsset);
        // The item becomes current before its status is awaited: in AVFoundation the status stays
        // unknown until a player holds the item.
        self->player_->replaceCurrentItem(item);
        self->preloadPlayerItem(
            item, [weak, item, remembered, onCompletion](const std::optional<ZelError>& result) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->setupMetaDataObserver(item);
                self->player_->seek(mediaTime(remembered));
                if (onCompletion)
                    onCompletion(result);
            });
    });
}

void ZelMediaSessionControllerAVPlayer::preloadAsset(const std::shared_ptr<UrlAsset>& asset,
                                                     Continuation continuation) {
    // Each load takes a new number. If the first has 1 and a refresh starts with 2, a late answer
    // to the first compares 1 with 2 and is dropped.
    const auto generation = ++preloadGeneration_;
    assetPreloadCompletion_ = std::move(continuation);
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    std::weak_ptr<UrlAsset> weakAsset = asset;
    asset->loadValuesAsynchronously(
        {UrlAsset::kPlayableKey, UrlAsset::kDurationKey}, [weak, weakAsset, generation] {
            auto self = weak.lock();
            auto asset = weakAsset.lock();
            if (!self || !asset)
                return;
            std::optional<MediaError> error;
            asset->statusOfValue(UrlAsset::kPlayableKey, error);
            asset->statusOfValue(UrlAsset::kDurationKey, error);
            // An empty completion means `reset` ran while the asset was loading.
            if (!self->assetPreloadCompletion_ || generation != self->preloadGeneration_)
                return;
            // The continuation stays stored; run a copy, it may start another load.
            auto continuation = self->assetPreloadCompletion_;
            continuation(error ? std::optional<ZelError>(
                                     zel::error(ZelErrorType::mediaSessionFailedToPreloadAsset))
                               : std::nullopt);
        });
}

void ZelMediaSessionControllerAVPlayer::preloadPlayerItem(const std::shared_ptr<PlayerItem>& item,
                                                          Continuation onCompletion) {
    // Shared between the status callback and the code after `subscribe`, because the status may be
    // delivered while `subscribe` is still running and no subscription has been returned yet.
    struct Watch {
        bool done = false;
        std::shared_ptr<platform::rx::Disposable> subscription;
    };
    auto watch = std::make_shared<Watch>();
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    auto subscription = item->statusObservable().subscribe(
        [weak, watch, onCompletion](const PlayerItemStatus& status) {
            // Unknown means still loading. `done` makes the completion run once, even if the
            // status changes again later.
            if (watch->done || status == PlayerItemStatus::unknown)
                return;
            watch->done = true;
            // Taking the subscription out of `watch` also breaks the cycle in which the callback
            // holds `watch` and `watch` holds the subscription.
            if (auto subscription = std::exchange(watch->subscription, nullptr)) {
                subscription->dispose();
                auto self = weak.lock();
                // Compared by identity, so that an older item finishing late does not clear the
                // subscription of a newer one.
                if (self && self->itemPreloadDisposable_ == subscription)
                    self->itemPreloadDisposable_.reset();
            }
            if (onCompletion)
                onCompletion(status == PlayerItemStatus::readyToPlay
                                 ? std::nullopt
                                 : std::optional<ZelError>(zel::error(
                                       ZelErrorType::mediaSessionFailedToLoadPlayerItem)));
        });
    // The status was already decided during `subscribe`: the callback had no subscription to end,
    // so it is ended here and not stored.
    if (watch->done) {
        subscription->dispose();
        return;
    }
    watch->subscription = subscription;
    // A newer item supersedes one still waiting: the old one must not install its metadata
    // observer or seek once it is no longer current.
    if (auto superseded = std::exchange(itemPreloadDisposable_, subscription))
        superseded->dispose();
}

void ZelMediaSessionControllerAVPlayer::setupResourceLoaderDelegate(UrlAsset& asset) {
    if (!drmProvider_)
        return;
    // Kept in a member because AVFoundation's resource loader refers to its delegate weakly.
    // Without this the delegate could vanish before the first key request.
    resourceLoaderDelegate_ = drmProvider_();
    asset.resourceLoader()->setDelegate(resourceLoaderDelegate_, resourceLoaderDispatchQueue_);
}

void ZelMediaSessionControllerAVPlayer::setupMetaDataObserver(
    const std::shared_ptr<PlayerItem>& item) {
    // The observer of the previous item is shut down first, so ad triggers come from the current
    // item alone.
    if (metaDataObserver_)
        metaDataObserver_->cleanup();
    metaDataObserver_ = ZelTimedMetaDataObserver::create(item, triggerUrlPath_);
    metaDataObserver_->setDelegate(shared_from_this());
}

void ZelMediaSessionControllerAVPlayer::firstLoadCompleted(const std::optional<ZelError>& result,
                                                           const OnCompletion& onCompletion) {
    // A null bag means the channel was reset while loading; the result is dropped and the
    // completion is not called.
    if (!disposeBag_)
        return;
    // The picture view is needed for this one handover only.
    auto playerView = std::exchange(playerView_, nullptr);
    // A failed first load stops here: nothing is observed, no picture is handed over and no
    // analytics start.
    if (result) {
        if (onCompletion)
            onCompletion(result);
        return;
    }
    // Observation starts before picture and analytics are attached, and the completion comes last
    // because it may start playback at once.
    subscribeOnStreamUrlState();
    observePlayer();
    if (playerView)
        playerView->setPlayer(player_);
    if (analytics_)
        for (const auto& analytics : *analytics_)
            if (analytics)
                analytics->startTracking(player_);
    setupAudioSession();
    if (onCompletion)
        onCompletion(std::nullopt);
}

void ZelMediaSessionControllerAVPlayer::setupAudioSession() {
    using namespace AudioSessionCategoryOptions;
    auto session = AudioSession::shared();
    // Refusals are ignored: playback goes on with whatever the session allows.
    session->setCategory(AudioSessionCategory::playback, AudioSessionMode::moviePlayback,
                         duckOthers | allowBluetooth | allowBluetoothA2DP | allowAirPlay);
    session->setActive(true);
}

// MARK: Observation

void ZelMediaSessionControllerAVPlayer::subscribeOnStreamUrlState() {
    if (!asset_ || !asset_->state())
        return;
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    // `skip(1)` passes over the first state delivered, since the first load has already used that
    // URL and would otherwise be repeated.
    disposeBag_->insert(
        asset_->state()->asObservable().skip(1).subscribe([weak](const ZelURLAssetState& state) {
            auto self = weak.lock();
            if (!self || !state.isValid())
                return;
            const auto url = self->asset_->streamUrl();
            if (!url || !isPlayableStreamUrl(*url))
                return;
            // No completion is needed: the channel is already observed, and `loadPlayerItem`
            // restores the position itself.
            self->loadPlayerItem(*url, nullptr);
        }));
}

void ZelMediaSessionControllerAVPlayer::observePlayer() {
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    // The bag exists here because `firstLoadCompleted` returns early when it is null.
    auto& bag = *disposeBag_;
    const auto& player = *player_;
    // Each observation delivers its current value at once, then every change.
    bag.insert(player.timeControlStatusObservable().subscribe([weak](const TimeControlStatus& s) {
        if (auto self = weak.lock())
            self->timeControlStatusChanged(s);
    }));
    // Audio tracks are looked up once the player is ready and has an item.
    bag.insert(player.statusObservable().subscribe([weak](const PlayerStatus&) {
        auto self = weak.lock();
        if (!self || self->player_->status() != PlayerStatus::readyToPlay)
            return;
        if (auto item = self->player_->currentItem())
            self->retrieveAlternativeAudioTracks(*item);
    }));
    // The position observer is not part of the bag, so it needs its own removal in `reset` and in
    // the destructor.
    subscribeToAVPlayerPlaybackPosition();
    bag.insert(player.currentItemDurationObservable().subscribe(
        [weak](const std::optional<double>& duration) {
            if (auto self = weak.lock())
                self->durationChanged(duration);
        }));
    bag.insert(player.currentItemSeekableTimeRangesObservable().subscribe(
        [weak](const std::optional<std::vector<TimeRange>>& ranges) {
            if (auto self = weak.lock())
                self->seekableRangesChanged(ranges);
        }));
    // The end of the item is watched on whichever item is current, so that an item loaded
    // after a stream-URL refresh still reports its end.
    bag.insert(
        player.currentItemObservable().subscribe([weak](const std::shared_ptr<PlayerItem>& item) {
            if (auto self = weak.lock())
                self->observeEndOfItem(item.get());
        }));
    // This signal and the next move the loading flag in opposite directions: likely to keep up
    // clears it, an empty buffer sets it. False or missing values are ignored by both.
    bag.insert(player.currentItemPlaybackLikelyToKeepUpObservable().subscribe(
        [weak](const std::optional<bool>& likely) {
            auto self = weak.lock();
            if (self && likely.value_or(false))
                self->loadingStateChanged(false);
        }));
    bag.insert(player.currentItemPlaybackBufferEmptyObservable().subscribe(
        [weak](const std::optional<bool>& empty) {
            auto self = weak.lock();
            if (self && empty.value_or(false))
                self->loadingStateChanged(true);
        }));
    bag.insert(player.currentItemLoadedTimeRangesObservable().subscribe(
        [weak](const std::optional<std::vector<TimeRange>>& ranges) {
            if (auto self = weak.lock())
                self->loadedRangesChanged(ranges);
        }));
    bag.insert(player.volumeObservable().subscribe([weak](const float& volume) {
        if (auto self = weak.lock())
            self->volumeChanged(volume);
    }));
    bag.insert(player.mutedObservable().subscribe([weak](const bool& muted) {
        if (auto self = weak.lock())
            self->mutedChanged(muted);
    }));
    // Notification tokens lie outside the bag as well and are removed by
    // `removeNotificationObservers`.
    routeChangeObserver_ = NotificationCenter::defaultCenter().addObserver(
        AudioSession::kRouteChangeNotification, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->outputDidChange();
        });
}

void ZelMediaSessionControllerAVPlayer::observeEndOfItem(const PlayerItem* item) {
    auto& center = NotificationCenter::defaultCenter();
    // The token of the previous item goes first and a null item leaves none. Registering with
    // `item` as the sender keeps out end notifications of other items.
    if (endOfItemObserver_.isValid())
        center.removeObserver(std::exchange(endOfItemObserver_, {}));
    if (!item)
        return;
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    endOfItemObserver_ = center.addObserver(PlayerItem::kDidPlayToEndTimeNotification, item,
                                            [weak](const platform::Notification&) {
                                                if (auto self = weak.lock())
                                                    self->playerDidFinishPlaying();
                                            });
}

void ZelMediaSessionControllerAVPlayer::timeControlStatusChanged(TimeControlStatus status) {
    // While the user scrubs, the player may pause and play by itself; those changes are not
    // reported as user-visible signals.
    if (isScrubbing())
        return;
    auto& values = streamData_->values;
    switch (status) {
    case TimeControlStatus::paused:
        // Compared with the stored value, so a repeated status sends no second signal.
        if (!values.isVideoPlaying)
            return;
        values.isVideoPlaying = false;
        toDelegate([](auto& d) { d.didReceivePauseSignal(); });
        // The player pauses by itself at the end of the item: that pause is the end signal.
        if (values.isVideoAtEnd)
            toDelegate([](auto& d) { d.didReceiveItemReachedEndSignal(); });
        return;
    case TimeControlStatus::playing:
        if (values.isVideoPlaying)
            return;
        values.isVideoPlaying = true;
        toDelegate([](auto& d) { d.didReceivePlaySignal(); });
        return;
    // Waiting for data leaves `isVideoPlaying` as it is, so a stall does not look like a pause.
    case TimeControlStatus::waitingToPlayAtSpecifiedRate:
        return;
    }
}

void ZelMediaSessionControllerAVPlayer::subscribeToAVPlayerPlaybackPosition() {
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    positionObserver_ = player_->addPeriodicTimeObserver(positionInterval, [weak](double seconds) {
        if (auto self = weak.lock())
            self->positionTick(seconds);
    });
}

void ZelMediaSessionControllerAVPlayer::removePositionObserver() {
    // The handle is cleared after removal, so a second call, such as the destructor's after
    // `reset`, does nothing.
    if (!positionObserver_)
        return;
    player_->removeTimeObserver(*positionObserver_);
    positionObserver_.reset();
}

void ZelMediaSessionControllerAVPlayer::positionTick(double seconds) {
    // A tick without a registered observer, for instance one already queued when the observer was
    // removed, is dropped.
    if (isScrubbing() || player_->status() != PlayerStatus::readyToPlay || !positionObserver_)
        return;
    updatePositionsInStreamData(static_cast<float>(seconds));
    const auto& values = streamData_->values;
    toDelegate(
        [&](auto& d) { d.positionDidChangeTo(values.positionPercent, values.positionSeconds); });
}

void ZelMediaSessionControllerAVPlayer::durationChanged(const std::optional<double>& duration) {
    // A missing duration is stored as -1. The delegate is told of each delivery, including one
    // without a duration.
    streamData_->values.duration = duration ? static_cast<float>(*duration) : -1.0f;
    std::shared_ptr<ZelMediaPlaybackStreamData> data = streamData_;
    toDelegate([&](auto& d) { d.itemInitialized(data); });
}

void ZelMediaSessionControllerAVPlayer::seekableRangesChanged(
    const std::optional<std::vector<TimeRange>>& ranges) {
    if (!ranges || ranges->empty())
        return;
    // The last range counts as the live window, and values that are not finite become 0. A start
    // of 120 with an endless duration is stored as 120 and 0, which `calculatePositionInPercent`
    // treats as the live edge.
    const auto& last = ranges->back();
    auto& values = streamData_->values;
    values.livestreamSeekableRange = {
        std::isfinite(last.start) ? static_cast<float>(last.start) : 0.0f,
        std::isfinite(last.duration) ? static_cast<float>(last.duration) : 0.0f};
    if (streamData_->streamType() == ZelMediaSessionStreamType::livestream) {
        const auto range = values.livestreamSeekableRange;
        toDelegate([&](auto& d) { d.livestreamSeekableRangeDidChangeTo(range); });
    }
    // A paused live window still slides under the position: report where it now stands.
    if (!values.isVideoPlaying) {
        updatePositionsInStreamData(static_cast<float>(player_->currentTime()));
        toDelegate([&](auto& d) {
            d.positionDidChangeTo(values.positionPercent, values.positionSeconds);
        });
    }
}

void ZelMediaSessionControllerAVPlayer::loadingStateChanged(bool isLoading) {
    // Seeking empties and refills the buffer, so loading changes are not reported during a scrub.
    if (isScrubbing())
        return;
    streamData_->values.isLoading = isLoading;
    toDelegate([&](auto& d) { d.loadingDidChangeTo(isLoading); });
}

void ZelMediaSessionControllerAVPlayer::loadedRangesChanged(
    const std::optional<std::vector<TimeRange>>& ranges) {
    if (!ranges || ranges->empty())
        return;
    // The end of the first loaded range is used, so later ranges that are not contiguous with it
    // do not count as buffered.
    const float end = static_cast<float>(ranges->front().end());
    const float buffer = calculateBuffer(end);
    streamData_->values.buffer = buffer;
    toDelegate([&](auto& d) { d.bufferDidChangeTo(buffer); });
}

void ZelMediaSessionControllerAVPlayer::volumeChanged(float volume) {
    streamData_->values.volume = volume;
    toDelegate([&](auto& d) { d.volumeDidChangeTo(volume); });
}

void ZelMediaSessionControllerAVPlayer::mutedChanged(bool muted) {
    auto& values = streamData_->values;
    values.isMuted = muted;
    // The volume goes along with the flag, so the delegate can show both without asking back.
    toDelegate([&](auto& d) { d.mutedDidChangeTo(values.isMuted, values.volume); });
}

void ZelMediaSessionControllerAVPlayer::retrieveAlternativeAudioTracks(const PlayerItem& item) {
    auto tracks = parseAudioTracks(item);
    // An asset without audible alternatives leaves the stored tracks unchanged and sends no
    // signal.
    if (!tracks)
        return;
    streamData_->values.audioTracks = tracks;
    toDelegate([&](auto& d) { d.availableAudioTracks(*tracks); });
}

void ZelMediaSessionControllerAVPlayer::outputDidChange() {
    // One rule for the signal and the stream data.
    const auto channel = streamData_->outputChannel();
    toDelegate([&](auto& d) { d.outputChannelDidChangeTo(channel); });
    refreshStreamUrlIfNeeded();
}

void ZelMediaSessionControllerAVPlayer::refreshStreamUrlIfNeeded() {
    // Acts on an invalid state alone; an output change with a valid URL ends here.
    if (!asset_ || !asset_->state() || !asset_->state()->value().isInvalid())
        return;
    std::weak_ptr<ZelMediaSessionControllerAVPlayer> weak = weak_from_this();
    // The item is cleared in a later turn of the main loop, queued before the refresh starts. When
    // the asset then reports a valid state, `subscribeOnStreamUrlState` loads the new URL.
    RunLoop::main()->post([weak] {
        if (auto self = weak.lock())
            self->player_->replaceCurrentItem(nullptr);
    });
    asset_->refresh();
}

void ZelMediaSessionControllerAVPlayer::playerDidFinishPlaying() {
    // Sets the flag without telling the delegate; the end signal follows with the pause in
    // `timeControlStatusChanged`.
    streamData_->values.isVideoAtEnd = true;
}

void ZelMediaSessionControllerAVPlayer::timedMetaDataObserverDidLoadAdItems(
    ZelTimedMetaDataObserver&, const std::vector<ZelAdvertisementItem>& items) {
    toDelegate([&](auto& d) { d.adTagTrigger(items); });
}

// MARK: Arithmetic

void ZelMediaSessionControllerAVPlayer::updatePositionsInStreamData(float seconds) {
    auto& values = streamData_->values;
    // Any new position revokes the end of the item, so a pause after seeking back is reported as a
    // plain pause.
    values.isVideoAtEnd = false;
    values.positionSeconds = seconds;
    values.positionPercent = calculatePositionInPercent(seconds);
    if (streamData_->streamType() == ZelMediaSessionStreamType::livestream) {
        const auto range = values.livestreamSeekableRange;
        // For a window starting at 100 with a duration of 60, a position of 130 gives an offset of
        // 160 - 130 = 30.
        values.livestreamOffset = (range.start + range.duration) - seconds;
    }
}

float ZelMediaSessionControllerAVPlayer::calculatePositionInPercent(float seconds) const {
    const auto& values = streamData_->values;
    switch (streamData_->streamType()) {
    case ZelMediaSessionStreamType::vod:
        // At 30 seconds of a 120 second video this gives 0.25.
        return seconds / values.duration;
    case ZelMediaSessionStreamType::livestream: {
        const auto range = values.livestreamSeekableRange;
        // An empty window counts as being at the edge, which also avoids a division by zero. With
        // a start of 100 and a duration of 60, position 130 gives 0.5.
        if (range.duration == 0.0f)
            return 1.0f;
        return (seconds - range.start) / range.duration;
    }
    case ZelMediaSessionStreamType::unknown:
        return 0.0f;
    }
    return 0.0f;
}

float ZelMediaSessionControllerAVPlayer::calculateBuffer(float bufferEnd) const {
    const auto& values = streamData_->values;
    switch (streamData_->streamType()) {
    case ZelMediaSessionStreamType::vod:
        return bufferEnd / values.duration;
    case ZelMediaSessionStreamType::livestream: {
        const auto range = values.livestreamSeekableRange;
        // Capped at 1 because the buffer can reach past the reported window: start 100, duration
        // 60 and a buffer end of 170 would give about 1.17.
        return std::min((bufferEnd - range.start) / range.duration, 1.0f);
    }
    case ZelMediaSessionStreamType::unknown:
        return 0.0f;
    }
    return 0.0f;
}

bool ZelMediaSessionControllerAVPlayer::isScrubbing() const {
    // No sequence counts as not scrubbing, as does one that has ended but is still stored.
    return seekSequence_ && seekSequence_->state() != ZelSeekSequenceState::ended;
}

// MARK: Reset

void ZelMediaSessionControllerAVPlayer::reset() {
    isReset_ = true;
    // Pending loads are cancelled before the player is emptied. Without the completion a late
    // preload answer is dropped, and disposing of the status subscription keeps the item from
    // finishing its load.
    assetPreloadCompletion_ = nullptr;
    if (auto pending = std::exchange(itemPreloadDisposable_, nullptr))
        pending->dispose();
    // Removed before the item, so that emptying the player does not send a last position to the
    // delegate.
    removePositionObserver();
    player_->replaceCurrentItem(nullptr);
    if (analytics_)
        for (const auto& analytics : *analytics_)
            if (analytics)
                analytics->stopTracking();
    removeNotificationObservers();
    // From here on the null bag marks the channel as reset for `firstLoadCompleted`, for the
    // queued failure and for `isObserving`.
    disposeBag_.reset();
    setDelegate(nullptr);
    if (metaDataObserver_)
        metaDataObserver_->cleanup();
}

// Called by both `reset` and the destructor. Exchanging each token for an empty one makes the
// second call a no-op.
void ZelMediaSessionControllerAVPlayer::removeNotificationObservers() {
    auto& center = NotificationCenter::defaultCenter();
    if (endOfItemObserver_.isValid())
        center.removeObserver(std::exchange(endOfItemObserver_, {}));
    if (routeChangeObserver_.isValid())
        center.removeObserver(std::exchange(routeChangeObserver_, {}));
}

} // namespace zel
