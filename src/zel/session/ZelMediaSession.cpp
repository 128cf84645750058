/*
 * Builds a playback session from an asset and a configuration, starts it, routes its state to
 * observers and takes it apart again. `create` wires the providers, `initialize` subscribes and
 * makes the AVPlayer channel, and the completion callback of that channel either reports an error
 * or makes the session active and starts playback. The state relay is the hub: callbacks and
 * commands push values into it, and a subscription made in `initialize` passes them on to
 * observers. Several subscriptions hold the session strongly, so an initialised session must be
 * closed before it can be freed.
 */
#include "zel/session/ZelMediaSession.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/core/LiveCounts.hpp"
#include "zel/core/listeners/ZelErrorListener.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/drm/ZelAVAssetResourceLoaderDelegate.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

#include <mutex>
#include <utility>

namespace zel {

namespace {

// Guards the maker shared by all sessions: `setContentKeyDelegateMaker` writes it under this lock
// and the key closure in `createAvPlayerController` copies it under the same lock.
std::mutex contentKeyMakerMutex;

// Built on first use with a default that creates a `ZelAVAssetResourceLoaderDelegate`. It takes no
// lock itself, so a caller has to hold `contentKeyMakerMutex` for as long as it uses the returned
// reference.
ZelMediaSession::ContentKeyDelegateMaker& contentKeyMaker() {
    static ZelMediaSession::ContentKeyDelegateMaker maker =
        [](const std::shared_ptr<ZelDRMProvider>& provider)
        -> std::shared_ptr<platform::av::AssetResourceLoaderDelegate> {
        return ZelAVAssetResourceLoaderDelegate::create(provider);
    };
    return maker;
}

void log(ZelLogType level, std::string_view message) {
    ZelLogger::sharedInstance().log(level, ZelOSLog::ZelMediaSessionLog(), message);
}

} // namespace

// The returned session is idle in `readyToInitialize` until `initialize` is called. A null
// configuration is accepted here: it gives an `ima` advertisement provider, no DRM provider and no
// analytics.
std::shared_ptr<ZelMediaSession>
ZelMediaSession::create(std::shared_ptr<ZelURLAsset> asset, std::shared_ptr<ZelPlayerConfig> config,
                        const ZelAdvertisementProviderFactory& advertisementProviderFactory,
                        const ZelDRMProviderFactory& drmProviderFactory,
                        const ZelAnalyticsFactory& analyticsFactory,
                        std::shared_ptr<ZelLayerManager> layerManager,
                        std::optional<platform::rx::Observable<bool>> isMaster) {
    std::shared_ptr<ZelMediaSession> session(new ZelMediaSession(
        std::move(asset), std::move(config), std::move(layerManager), std::move(isMaster)));
    const auto& settings = session->config_;
    const auto advertisement = settings ? settings->advertisement() : nullptr;
    // The client falls back to `ima` when no advertisement settings exist, so a provider is
    // requested either way. Whether ads are enabled is decided later, in `composeAdItemQueue`.
    session->advertisementProvider_ = advertisementProviderFactory.createAdvertisementProvider(
        advertisement ? advertisement->client : ZelAdvertisementClient::ima);
    // An unset `enabled` counts as off. `drmProvider_` then keeps its default and
    // `createAvPlayerController` hands the channel an empty key maker, which makes the channel
    // skip its resource loader delegate.
    if (const auto drm = settings ? settings->drm() : nullptr; drm && drm->enabled.value_or(false))
        session->drmProvider_ = drmProviderFactory.createDRMProvider(drm);
    session->createAnalyticsItems(analyticsFactory);
    return session;
}

ZelMediaSession::ZelMediaSession(std::shared_ptr<ZelURLAsset> asset,
                                 std::shared_ptr<ZelPlayerConfig> config,
                                 std::shared_ptr<ZelLayerManager> layerManager,
                                 std::optional<platform::rx::Observable<bool>> isMaster)
    : config_(std::move(config)), asset_(std::move(asset)), isMaster_(std::move(isMaster)),
      chromeCastConnection_(ZelChromeCastConnection::make()),
      state_(std::make_shared<StateRelay>(ZelMediaSessionState::readyToInitialize())),
      layerManager_(std::move(layerManager)), adLayer_(ZelAdLayer::create()),
      disposeBag_(std::make_unique<platform::rx::DisposeBag>()) {
    // Paired with the decrement in the destructor. Relaxed ordering keeps the count exact but
    // orders no other memory, so nothing else may be inferred from it.
    LiveCounts::sessions.fetch_add(1, std::memory_order_relaxed);
}

ZelMediaSession::~ZelMediaSession() {
    LiveCounts::sessions.fetch_sub(1, std::memory_order_relaxed);
    log(ZelLogType::info, "Release ZelMediaSession");
}

// The maker is looked up when a channel asks for its delegate, not when a session is created, so a
// replacement also reaches existing sessions at their next load. An empty maker yields a null
// delegate.
void ZelMediaSession::setContentKeyDelegateMaker(ContentKeyDelegateMaker maker) {
    std::lock_guard lock(contentKeyMakerMutex);
    contentKeyMaker() = std::move(maker);
}

// The vector comes into being with the first handler that is not null, so an unset optional means
// no analytics at all. Three entries of which the factory refuses one give a vector of two.
void ZelMediaSession::createAnalyticsItems(const ZelAnalyticsFactory& factory) {
    if (!config_ || !config_->analytics())
        return;
    for (const auto& entry : *config_->analytics()) {
        auto handler = factory.createAnalytics(entry);
        if (!handler)
            continue;
        if (!analyitcs_)
            analyitcs_.emplace();
        analyitcs_->push_back(std::move(handler));
    }
}

platform::rx::Observable<ZelMediaSessionState> ZelMediaSession::stateObservable() const {
    if (state_)
        return state_->asObservable();
    // After `close` there is no relay to observe: subscribers get an observable that neither emits
    // nor completes.
    return platform::rx::Observable<ZelMediaSessionState>::create(
        [](platform::rx::Observer<ZelMediaSessionState>) {
            return platform::rx::emptyDisposable();
        });
}

std::optional<ZelMediaSessionState> ZelMediaSession::state() const {
    if (!state_)
        return std::nullopt;
    return state_->value();
}

// Takes the first active channel in insertion order. The result is null before `initialize` and
// after `close`, so each caller tests it; the returned pointer keeps the channel alive during the
// call made on it.
std::shared_ptr<ZelMediaPlaybackChannel> ZelMediaSession::selectedSessionController() const {
    for (const auto& channel : sessionControllers_)
        if (channel->isActive())
            return channel;
    return nullptr;
}

// Prefers the active channel, then the first one in the list, then the neutral data, because
// callers dereference the result without a test.
std::shared_ptr<ZelMediaPlaybackStreamData> ZelMediaSession::streamData() const {
    if (auto selected = selectedSessionController())
        return selected->streamData();
    if (!sessionControllers_.empty())
        return sessionControllers_.front()->streamData();
    // A host observer may ask before the local channel exists or after close.
    return ZelMediaSessionStaticStreamData::neutral();
}

// MARK: Initialisation

void ZelMediaSession::initialize() {
    if (isClosed())
        return;
    // Both subscriptions come before the first state change, so that observers also hear of
    // `initializing` and of whatever the channel reports afterwards.
    subscribeOnMediaSessionStateChange();
    subscribeOnZelURLAssetStateChange();
    setState(ZelMediaSessionState::initializing());
    createAvPlayerController();
}

void ZelMediaSession::createAvPlayerController() {
    ZelMediaSessionControllerAVPlayer::ResourceLoaderDelegateMaker keys;
    if (drmProvider_) {
        // Captures the provider and not the session, so the channel can keep this closure without
        // holding its owner.
        keys = [drm =
                    drmProvider_]() -> std::shared_ptr<platform::av::AssetResourceLoaderDelegate> {
            ContentKeyDelegateMaker maker;
            {
                // The maker is copied under the lock and run outside it. A maker that itself
                // called `setContentKeyDelegateMaker` would otherwise deadlock, and a slow one
                // would block other sessions.
                std::lock_guard lock(contentKeyMakerMutex);
                maker = contentKeyMaker();
            }
            return maker ? maker(drm) : nullptr;
        };
    }
    const auto picture =
        layerManager_
            ? std::static_pointer_cast<ZelPlayerPictureTarget>(layerManager_->playerLayerView())
            : nullptr;
    // The session owns the channel, so a strong capture in the channel's callback could form a
    // cycle.
    std::weak_ptr<ZelMediaSession> weak = weak_from_this();
    auto channel = ZelMediaSessionControllerAVPlayer::create(
        asset_, picture, std::move(keys), config_->advertisement(), analyitcs_, true,
        config_->features(), [weak](const std::optional<ZelError>& error) {
            if (auto self = weak.lock())
                self->initializationCompleted(error);
        });
    channel->setDelegate(shared_from_this());
    channel->outputDidChange();
    // The channel must be in the list before its completion runs, since `initializationCompleted`
    // finds it through `selectedSessionController`.
    sessionControllers_.push_back(std::move(channel));
}

void ZelMediaSession::initializationCompleted(const std::optional<ZelError>& error) {
    if (isClosed())
        return;
    if (error) {
        setState(ZelMediaSessionState::error(*error));
        return;
    }
    // Error listener, master signal and ad provider are wired before the state turns active,
    // because `startController` may call `play` at once, and that refuses an inactive state and
    // may request a pre-roll.
    subscribeOnSessionControllerError();
    subscribeOnIsMasterChange();
    setupAdvertisementProvider();
    setState(ZelMediaSessionState::active(ZelMediaSessionPlayingState::initializing));
    startController();
}

void ZelMediaSession::setupAdvertisementProvider() {
    if (!advertisementProvider_)
        return;
    advertisementProvider_->setAdLayer(adLayer_);
    advertisementProvider_->setDelegate(shared_from_this());
}

void ZelMediaSession::startController() {
    // Decided before the seek and carried into its completion. With a start date, playback begins
    // after the seek has completed, so the beginning of the content is not played first.
    const bool autoplay = shouldAutoplay();
    const auto options = config_ ? config_->playbackOptions() : nullptr;
    if (options && options->startDate) {
        if (auto selected = selectedSessionController()) {
            std::weak_ptr<ZelMediaSession> weak = weak_from_this();
            selected->seekToDate(*options->startDate, [weak, autoplay] {
                auto self = weak.lock();
                if (self && autoplay)
                    self->play();
            });
        }
        return;
    }
    if (autoplay)
        play();
}

bool ZelMediaSession::shouldAutoplay() const {
    if (!config_ || !config_->playbackOptions() || !config_->playbackOptions()->autoplay)
        return false;
    // Content without a status, or that is not a livestream, may autoplay. A livestream with
    // `isLive` false and `isDelivered` false waits; either flag being true lets it start.
    const auto status = config_->status();
    return !status || !status->isLivestream || status->isLive || status->isDelivered;
}

// MARK: State

void ZelMediaSession::setState(ZelMediaSessionState state) {
    // Callbacks can arrive after `close` has released the relay, and their state is then dropped.
    // Unlike `changeMediaSessionState`, this overwrites a suspension.
    if (state_)
        state_->accept(std::move(state));
}

void ZelMediaSession::changeMediaSessionState(ZelMediaSessionState state, bool ignoreSuspension) {
    if (!state_)
        return;
    if (!ignoreSuspension && state_->value().isSuspended())
        return;
    state_->accept(std::move(state));
}

void ZelMediaSession::subscribeOnMediaSessionStateChange() {
    // A strong capture on purpose: the session owns the bag and the bag's subscription holds the
    // session, which keeps it alive until `close` resets the bag.
    auto self = shared_from_this();
    disposeBag_->insert(state_->asObservable().subscribe([self](const ZelMediaSessionState& s) {
        // A session that starts playing takes over the cast connection. The comparison avoids
        // setting the same delegate again at each further `playing` state.
        const auto* active = s.asActive();
        if (active && active->state == ZelMediaSessionPlayingState::playing &&
            self->chromeCastConnection_->delegate().get() != self.get())
            self->chromeCastConnection_->setDelegate(self);
        self->notifyObservers([&](auto& o) { o.didChangeState(*self, s); });
    }));
}

void ZelMediaSession::subscribeOnZelURLAssetStateChange() {
    if (!asset_ || !asset_->state())
        return;
    auto self = shared_from_this();
    disposeBag_->insert(
        asset_->state()->asObservable().subscribe([self](const ZelURLAssetState& s) {
            if (const auto* failure = s.asError())
                self->setState(ZelMediaSessionState::error(failure->error));
        }));
}

void ZelMediaSession::subscribeOnSessionControllerError() {
    // The old subscription is ended first, so a repeated call leaves one listener reporting. It is
    // kept outside the bag to be replaceable alone, and `close` therefore disposes of it
    // separately.
    if (auto previous = std::exchange(errorSubscription_, nullptr))
        previous->dispose();
    auto selected = selectedSessionController();
    if (!selected || !selected->errorListener())
        return;
    auto self = shared_from_this();
    errorSubscription_ = selected->errorListener()->errorObservable().subscribe(
        [self](const std::optional<ZelError>& error) {
            if (error)
                self->setState(ZelMediaSessionState::error(*error));
            else
                log(ZelLogType::error, "Error from errorListener is nil.");
        });
}

void ZelMediaSession::subscribeOnIsMasterChange() {
    if (!isMaster_)
        return;
    auto self = shared_from_this();
    // `skip(1)` passes over the first value: of true, false, true the last two are looked at, and
    // the final true moves to Chromecast if a cast device is connected and another channel is
    // selected.
    disposeBag_->insert(isMaster_->skip(1).subscribe([self](const bool& isMaster) {
        auto selected = self->selectedSessionController();
        if (isMaster && selected &&
            self->chromeCastConnection_->castState() == ZelCastState::connected &&
            selected->type() != ZelMediaPlaybackChannelType::chromeCast)
            self->changeController(ZelMediaPlaybackChannelType::chromeCast, nullptr);
    }));
}

// MARK: Close

void ZelMediaSession::close() {
    if (isClosed())
        return;
    if (const auto heartbeat = config_ ? config_->heartbeat() : nullptr)
        heartbeat->reset();
    log(ZelLogType::info, "Close");
    // Sent while configuration and channels still exist, so observers can read the session one
    // last time.
    notifyObservers([&](auto& o) { o.willClose(*this); });
    if (auto selected = selectedSessionController();
        selected && selected->type() == ZelMediaPlaybackChannelType::avPlayer)
        stop();
    // The list is emptied before any channel is reset, so code called back during a reset finds no
    // selected channel.
    for (const auto& channel : std::exchange(sessionControllers_, {}))
        channel->reset();
    // Must precede the removal below, or no observer would hear of the close.
    notifyObservers([&](auto& o) { o.didClose(*this); });
    for (const auto& observer : observers())
        remove(observer);
    layerManager_.reset();
    config_.reset();
    if (asset_)
        asset_->release();
    advertisementProvider_.reset();
    stopAdTimer();
    if (auto subscription = std::exchange(errorSubscription_, nullptr))
        subscription->dispose();
    // The subscriptions hold the session; ending them lets it go.
    disposeBag_.reset();
    isMaster_.reset();
    chromeCastConnection_->setDelegate(nullptr);
    state_.reset();
    delegate_.reset();
}

} // namespace zel
