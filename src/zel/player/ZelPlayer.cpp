/*
 * Drives one player from a configuration source to running playback and back to nothing. Control
 * runs from start() through configLoaded, a preview or a direct loadMediaSource, and
 * createMediaSession to mediaSessionStateChanged, which puts up controls, endscreen or error. Each
 * step publishes its progress with setState, and stateChanged turns those values into observer
 * calls. sessionReset clears one run and raises road_, so that subscriptions of an earlier run
 * cannot settle in the next one. release() does the same and then drops the members for good; an
 * empty state_ marks a released player from then on.
 */
#include "zel/ZelPlayer.hpp"
#include "zel/core/threading/MainLoopCheck.hpp"
#include "zel/player/ZelPlayerBridges.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/ZelPlayerCustomLayerDelegate.hpp"
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelConfigFeatureAdaption.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelWatermark.hpp"
#include "zel/controls/ZelLoadingView.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/controls/ZelPlayerControlOverlayFactory.hpp"
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"
#include "zel/core/LiveCounts.hpp"
#include "zel/core/rx/WithPrevious.hpp"
#include "zel/features/ZelFeatureLayer.hpp"
#include "zel/features/ZelFeatureLayerDefault.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelDefaultPreviewLayer.hpp"
#include "zel/layers/ZelDismissLayer.hpp"
#include "zel/layers/ZelErrorActionComposer.hpp"
#include "zel/layers/ZelErrorLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/layers/ZelPreviewLayer.hpp"
#include "zel/layers/ZelWatermarkLayer.hpp"
#include "zel/modes/ZelPlayerModeInline.hpp"
#include "zel/modes/ZelPlayerModePresentation.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Scheduler.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/player/ZelPlayerRegistry.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelAdvertisementProviderIMA.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelURLAsset.hpp"

namespace zel {

namespace {

void logInfo(const char* message) {
    ZelLogger::sharedInstance().log(ZelLogType::info, ZelOSLog::ZelPlayerLog(), message);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

ZelPlayer::ZelPlayer(Token, std::shared_ptr<ZelPlayerConfigConvertible> config, Factories factories)
    : configConvertable_(std::move(config)),
      state_(std::make_shared<platform::rx::ValueRelay<State>>(
          State::initializing(InitializingState::readyToInitialize))),
      controlBinding_(ZelPlayerControlBinding::create()), factories_(std::move(factories)),
      lifecycleDisposeBag_(std::make_unique<platform::rx::DisposeBag>()),
      sessionDisposeBag_(std::make_unique<platform::rx::DisposeBag>()) {
    // Balanced in the destructor, so the count follows objects in memory: a released player that
    // the host still holds is counted.
    LiveCounts::players.fetch_add(1, std::memory_order_relaxed);
}

ZelPlayer::~ZelPlayer() {
    LiveCounts::players.fetch_sub(1, std::memory_order_relaxed);
    logInfo("Release ZelPlayer");
}

// The order is fixed: the mode is built on the layer manager's view, and setUp() needs both.
// setUp() cannot move into the constructor, because shared_from_this() works only once make_shared
// has handed the object to a shared_ptr.
std::shared_ptr<ZelPlayer>
ZelPlayer::createInline(std::shared_ptr<ZelPlayerConfigConvertible> config,
                        const ModeSettings::Inline& settings,
                        std::shared_ptr<ZelPlayerRotation> rotation, Factories factories) {
    auto player = std::make_shared<ZelPlayer>(Token{}, std::move(config), std::move(factories));
    player->layerManager_ = ZelLayerManager::create();
    // The shared cast rule is held once by the host's rotation object, however many players.
    if (rotation)
        rotation->addOnce(ZelChromeCastRotationRule::sharedInstance());
    player->rotation_ = rotation;
    player->mode_ =
        ZelPlayerModeInline::create(player->layerManager_->playerView(), settings, rotation);
    player->setUp();
    return player;
}

std::shared_ptr<ZelPlayer>
ZelPlayer::createPresentation(std::shared_ptr<ZelPlayerConfigConvertible> config,
                              std::shared_ptr<platform::ui::ViewController> presenter,
                              const ModeSettings::Presentation& settings, Factories factories) {
    auto player = std::make_shared<ZelPlayer>(Token{}, std::move(config), std::move(factories));
    player->layerManager_ = ZelLayerManager::create();
    player->mode_ = ZelPlayerModePresentation::create(player->layerManager_->playerView(),
                                                      std::move(presenter), settings);
    // The dismiss layer goes into the layer manager that the player itself owns, so a strong
    // capture here could close a ring and keep the player alive.
    std::weak_ptr<ZelPlayer> weak = player;
    auto dismiss = ZelDismissLayer::create([weak] {
        if (auto self = weak.lock())
            self->release();
    });
    player->layerManager_->insert(dismiss, ZelLayerType::dismiss, false);
    player->setUp();
    return player;
}

// Second half of construction, run once by each create function after mode_ and layerManager_ are
// set. The bridges must exist before mode_->add, and they hold the player weakly so that the mode
// and the controls do not own it.
void ZelPlayer::setUp() {
    ZelPlayerRegistry::sharedInstance().registerPlayer(shared_from_this());
    subscribeOnPlayerState();
    subscribeOnIsMaster();
    sessionBridge_ = std::make_shared<SessionBridge>(weak_from_this());
    modeBridge_ = std::make_shared<ModeBridge>(weak_from_this());
    controlsBridge_ = std::make_shared<ControlsBridge>(weak_from_this());
    mode_->add(modeBridge_);
    mode_->add(layerManager_);
}

// Delivery goes through the main scheduler, so stateChanged must not assume that it runs inside
// the setState call that caused it. The strong capture keeps the player alive until release()
// drops lifecycleDisposeBag_; a host that merely lets go of its pointer does not end the player.
void ZelPlayer::subscribeOnPlayerState() {
    auto self = shared_from_this();
    lifecycleDisposeBag_->insert(
        state_->asObservable()
            .observeOn(platform::rx::MainScheduler::instance())
            .subscribe([self](const State& state) { self->stateChanged(state); }));
}

// Becoming master is reported to the registry first and to the mode second; losing it reaches the
// mode alone. The capture is strong, as in subscribeOnPlayerState, and ends with the same bag.
// mode_ is tested because it is empty once release() has finished.
void ZelPlayer::subscribeOnIsMaster() {
    auto self = shared_from_this();
    lifecycleDisposeBag_->insert(
        isMasterRelay_.asObservable().subscribe([self](const bool& master) {
            if (master)
                ZelPlayerRegistry::sharedInstance().newMaster(*self);
            if (self->mode_)
                self->mode_->isMaster(master);
        }));
}

void ZelPlayer::setIsMaster(bool master) {
    ZEL_ASSERT_MAIN_LOOP();
    // Written before the relay fires, so a subscriber that reads the field during accept() already
    // finds the new value.
    isMaster_ = master;
    isMasterRelay_.accept(master);
}

// ---------------------------------------------------------------------------------------------
// State

std::optional<ZelPlayer::State> ZelPlayer::state() const {
    // An empty optional means that release() has finished. While a presentation is still closing,
    // the last state can still be read.
    ZEL_ASSERT_MAIN_LOOP();
    if (!state_)
        return std::nullopt;
    return state_->value();
}

std::optional<platform::rx::Observable<ZelPlayer::State>> ZelPlayer::stateObservable() const {
    ZEL_ASSERT_MAIN_LOOP();
    if (!state_)
        return std::nullopt;
    return state_->asObservable();
}

// After release() has finished there is no relay left, so a late answer from a load or a session
// ends here without effect.
void ZelPlayer::setState(const State& state) {
    if (state_)
        state_->accept(state);
}

void ZelPlayer::notifyObservers(const std::function<void(ZelPlayerObserver&)>& event) {
    for (const auto& observer : observers())
        event(*observer);
}

// A state with its own callback is announced twice: an error first gives zelPlayerDidFailWith,
// then zelPlayerDidChangeState. The session is read from mediaSession_ when the state is
// delivered; if a reset has emptied it by then, the special call is skipped and the general one
// still goes out.
void ZelPlayer::stateChanged(const State& state) {
    if (auto* failed = state.asError()) {
        notifyObservers(
            [&](ZelPlayerObserver& o) { o.zelPlayerDidFailWith(*this, failed->error); });
    } else if (state.isReadyToPlay()) {
        if (auto session = mediaSession_)
            notifyObservers(
                [&](ZelPlayerObserver& o) { o.zelPlayerDidActivateMediaSession(*this, session); });
    } else if (state.isInitializing(InitializingState::initializingMediaSession)) {
        if (auto session = mediaSession_)
            notifyObservers(
                [&](ZelPlayerObserver& o) { o.zelPlayerInitializesMediaSession(*this, session); });
    }
    notifyObservers([&](ZelPlayerObserver& o) { o.zelPlayerDidChangeState(*this, state); });
}

// ---------------------------------------------------------------------------------------------
// The road to playback

void ZelPlayer::start() {
    // Also serves as a restart: sessionReset() leaves configConvertable_ alone, so a second
    // start() closes the running session and loads the same source again.
    ZEL_ASSERT_MAIN_LOOP();
    // During a presentation's fade the state is still there, but the release has already torn
    // down what a new road would need, and nothing would close its session.
    if (!state_ || releasing_ || !configConvertable_)
        return;
    sessionReset();
    initialize(configConvertable_);
}

// Ends the current session and stores the new source without loading it; playback needs a
// following start(). A null source is accepted, and start() then returns at its guard.
void ZelPlayer::replace(std::shared_ptr<ZelPlayerConfigConvertible> config) {
    ZEL_ASSERT_MAIN_LOOP();
    if (!state_ || releasing_)
        return;
    sessionReset();
    configConvertable_ = std::move(config);
}

void ZelPlayer::initialize(const std::shared_ptr<ZelPlayerConfigConvertible>& source) {
    setState(State::initializing(InitializingState::loadingConfig));
    addLoadingLayer();
    auto self = shared_from_this();
    // A configuration at hand answers within the call, and the whole road may run and fail in it.
    const auto road = road_;
    auto loading = source->asPlayerConfig()
                       .observeOn(platform::rx::MainScheduler::instance())
                       .subscribe(
                           [self](const std::shared_ptr<ZelPlayerConfig>& config) {
                               // A good answer and an error part here, but a null configuration
                               // also comes this way and is turned into the same configLoadError
                               // inside configLoaded.
                               self->configLoaded(config);
                           },
                           [self](std::exception_ptr) {
                               // Whatever went wrong, the host sees error 100.
                               self->didFail(error(ZelErrorType::configLoadError));
                           });
    keepForRoad(road, std::move(loading));
}

// Files a subscription under the run it was made for. Say road_ is 4 when initialize() subscribes
// and the source fails within the call: didFail resets the session, road_ becomes 5 and a fresh
// bag is in place. The subscription returned afterwards still carries 4, so it is disposed instead
// of living on in the bag of run 5. Callers must therefore read road_ before they subscribe.
void ZelPlayer::keepForRoad(std::uint64_t road, platform::rx::DisposablePtr subscription) {
    if (!subscription)
        return;
    if (road == road_ && sessionDisposeBag_)
        sessionDisposeBag_->insert(std::move(subscription));
    else
        subscription->dispose();
}

// A delegate has the final word: if it returns null, no loading view is shown. The preview and
// feature layers differ, as they fall back to the default on null.
void ZelPlayer::addLoadingLayer() {
    std::shared_ptr<ZelLoadingView> layer;
    if (customLayerDelegate_)
        layer = customLayerDelegate_->loadingLayer(*this);
    else
        layer = ZelLoadingViewDefault::create();
    if (!layer)
        return;
    layer->startAnimating();
    if (auto view = layer->layerView())
        layerManager_->insert(view, ZelLayerType::loading, false);
}

// A missing manager, a type without an entry and an empty stack all count as having no such layer.
bool ZelPlayer::hasLayerOfType(ZelLayerType type) const {
    const auto stacked = layerManager_ ? layerManager_->layers(type) : std::nullopt;
    return stacked && !stacked->empty();
}

void ZelPlayer::removeLayersOfType(int type) {
    layerManager_->removeLayers(static_cast<ZelLayerType>(type), false);
}

// The host's delegate may swap the configuration or refuse it by returning null, which ends in the
// same error as a failed load. Feature adaption runs on the delegate's result, so a swapped
// configuration is adapted too.
void ZelPlayer::configLoaded(std::shared_ptr<ZelPlayerConfig> config) {
    if (configDelegate_)
        config = configDelegate_->playerConfig(*this, config);
    if (!config) {
        didFail(error(ZelErrorType::configLoadError));
        return;
    }
    std::weak_ptr<ZelPlayer> weak = shared_from_this();
    ZelConfigFeatureAdaption::adaptConfig(*config, [weak](ZelFeatureType feature) {
        if (auto self = weak.lock())
            self->onFeatureAccessDenied(feature);
    });
    config_ = config;
    setState(State::initializing(InitializingState::configProvided));

    // The binding is filled before the branch below, because both ways end in addControlLayer,
    // which hands this binding to the new control layer.
    controlBinding_->bindPlayer(controlsBridge_);
    controlBinding_->bindConfig(config);
    controlBinding_->setColors(config->colors(), true);
    controlBinding_->setPlayerControlsScheme(config->playerControlsScheme());

    // Only a live item with autoplay set skips the preview. With autoplay true and isLive false
    // the preview still appears, and the run waits in configProvided for a tap or play().
    if (!config->playbackOptions()->autoplay || !config->status()->isLive)
        composePreviewLayer(config);
    else
        loadMediaSource(config);
}

void ZelPlayer::composePreviewLayer(const std::shared_ptr<ZelPlayerConfig>& config) {
    std::shared_ptr<ZelPreviewLayer> layer;
    if (customLayerDelegate_)
        layer = customLayerDelegate_->previewOverlay(*this, config);
    if (!layer)
        layer = ZelDefaultPreviewLayer::create();
    layer->setConfig(config);
    if (auto tap = layer->tapControl()) {
        std::weak_ptr<ZelPlayer> weak = shared_from_this();
        // The control lives inside a layer that the player's layer manager holds, hence the weak
        // capture. A tap after the player is gone does nothing.
        tap->addAction(
            [weak](platform::ui::Control&, unsigned) {
                if (auto self = weak.lock())
                    self->previewOverlayTapped();
            },
            platform::ui::ControlEvent::touchUpInside);
    }
    if (auto view = layer->layerView())
        layerManager_->insert(view, ZelLayerType::preview, false);
}

void ZelPlayer::previewOverlayTapped() {
    // A preview fading out may still hear a late status answer and tap by itself: a released
    // player has nothing left to start.
    if (!state_ || !layerManager_)
        return;
    // Without a delegate the tap always starts playback. A refusal leaves the preview in place, so
    // the user can tap again.
    if (auto delegate = previewLayerDelegate_) {
        if (!delegate->shouldStartPlayback(*this))
            return;
        // The host may have released the player while it was asked.
        if (!state_ || !layerManager_)
            return;
    }
    if (auto previews = layerManager_->layers(ZelLayerType::preview);
        previews && !previews->empty())
        layerManager_->removeLayer(previews->front(), ZelLayerType::preview, true);
    if (config_) {
        // The flag is changed in the configuration itself, and mediaSessionStateChanged reads it
        // later: with autoplay still false the session would stop at readyToPlay instead of going
        // on.
        config_->playbackOptions()->autoplay = true;
        loadMediaSource(config_);
    }
}

// Has two meanings. In configProvided, where the run waits at the preview, it starts loading the
// stream; later it is passed to the session. In between, while the stream address is being
// requested, there is no session yet and the call does nothing.
void ZelPlayer::play() {
    ZEL_ASSERT_MAIN_LOOP();
    if (!state_)
        return;
    auto current = state_->value();
    if (current.isInitializing(InitializingState::configProvided) && config_) {
        config_->playbackOptions()->autoplay = true;
        loadMediaSource(config_);
        return;
    }
    if (mediaSession_)
        mediaSession_->play();
}

// Prepares the prompt at once but shows it on a later turn of the main loop. A delegate that
// returns null gets the default layer.
void ZelPlayer::onFeatureAccessDenied(ZelFeatureType feature) {
    std::shared_ptr<ZelFeatureLayer> layer;
    if (customLayerDelegate_)
        layer = customLayerDelegate_->featureAccessLayer(*this, feature);
    if (!layer)
        layer = ZelFeatureLayerDefault::create();
    // Only layers of the overlay kind get a dismiss handler here; for another kind of host layer
    // nothing is attached.
    if (auto overlay = std::dynamic_pointer_cast<ZelPlayerControlLayerOverlay>(layer)) {
        // Held weakly because the manager will hold the layer that stores this handler.
        std::weak_ptr<ZelLayerManager> manager = layerManager_;
        overlay->onDismiss = [manager](ZelPlayerControlLayerOverlay& dismissed) {
            if (auto m = manager.lock())
                if (auto view = dismissed.layerView())
                    m->removeLayer(view, ZelLayerType::feature, true);
        };
    }
    layer->setConfig(config_);
    layer->setFeature(feature);
    std::weak_ptr<ZelPlayer> weak = shared_from_this();
    // At most one prompt on screen; put up on a later turn of the loop.
    platform::RunLoop::main()->post([weak, layer] {
        // The posted task owns the layer but not the player. If the player was released in the
        // meantime, layerManager_ is empty and the prompt is dropped unseen.
        auto self = weak.lock();
        if (!self || !self->layerManager_)
            return;
        // Clearing first makes the latest denial win: two denials in a row post two tasks, and the
        // second replaces the prompt of the first.
        self->layerManager_->removeLayers(ZelLayerType::feature, false);
        if (auto view = layer->layerView())
            self->layerManager_->insert(view, ZelLayerType::feature, false);
    });
}

void ZelPlayer::loadMediaSource(const std::shared_ptr<ZelPlayerConfig>& config) {
    // One stream road per session: a second request while one is under way (a preview tap
    // during its removal, `play()` after a tap) must not make a second asset and session.
    if (streamRequested_)
        return;
    // Stays set after the session has been made; only releaseAsset() clears it, so a new request
    // needs a session reset first.
    streamRequested_ = true;
    setState(State::initializing(InitializingState::requestingStreamUrl));
    auto asset = ZelURLAsset::create(config, *factories_.streamUrlProvider);
    // Keeps the asset alive while it waits for its answer, since the subscription below holds it
    // weakly, and lets releaseAsset() cancel a request that is still open.
    pendingAsset_ = asset;
    std::weak_ptr<ZelPlayer> weak = shared_from_this();
    std::weak_ptr<ZelURLAsset> weakAsset = asset;
    // Shared by all calls of the handler, so only the first valid or failed state counts. If the
    // asset later reports valid again, no second session is built. The flag is set before acting,
    // which also covers a state that arrives during the handling.
    auto answered = std::make_shared<bool>(false);
    const auto road = road_;
    auto watch = asset->state()->asObservable().subscribe(
        [weak, weakAsset, config, answered](const ZelURLAssetState& state) {
            auto self = weak.lock();
            if (!self || *answered)
                return;
            if (state.isValid()) {
                *answered = true;
                if (auto asset = weakAsset.lock()) {
                    self->setState(State::initializing(InitializingState::streamUrlProvided));
                    self->createMediaSession(asset, config);
                }
            } else if (auto* failed = state.asError()) {
                *answered = true;
                self->didFail(failed->error);
            }
        });
    keepForRoad(road, std::move(watch));
    // Comes after the subscription is in place, so an answer given inside refresh() is heard.
    asset->refresh();
}

void ZelPlayer::createMediaSession(std::shared_ptr<ZelURLAsset> asset,
                                   const std::shared_ptr<ZelPlayerConfig>& config) {
    auto session = ZelMediaSession::create(
        std::move(asset), config, *factories_.advertisementProvider, *factories_.drmProvider,
        *factories_.analytics, layerManager_, isMasterRelay_.asObservable());
    pendingAsset_.reset(); // the session owns the asset from here
    // Stored before the state changes, because stateChanged passes mediaSession_ to the observers
    // for initializingMediaSession and would skip that callback if it were empty.
    mediaSession_ = session;
    session->add(sessionBridge_);
    subscribeOnMediaSessionState(session);
    setState(State::initializing(InitializingState::initializingMediaSession));
    // Last on purpose: the bridge and the state subscription are attached by now, so changes that
    // occur during initialize() reach the player.
    session->initialize();
}

// withPrevious pairs each state with the one before it, and the first pair has no previous state.
// The session is captured weakly, so the subscription to its own stream does not keep it alive;
// the strong hold on the player ends when sessionReset() replaces the bag.
void ZelPlayer::subscribeOnMediaSessionState(const std::shared_ptr<ZelMediaSession>& session) {
    auto self = shared_from_this();
    std::weak_ptr<ZelMediaSession> weakSession = session;
    const auto road = road_;
    keepForRoad(
        road,
        withPrevious(session->stateObservable())
            .subscribe([self, weakSession](const WithPreviousPair<ZelMediaSessionState>& pair) {
                if (auto session = weakSession.lock())
                    self->mediaSessionStateChanged(session, pair.previous, pair.current);
            }));
}

void ZelPlayer::mediaSessionStateChanged(const std::shared_ptr<ZelMediaSession>& session,
                                         const std::optional<ZelMediaSessionState>& previous,
                                         const ZelMediaSessionState& current) {
    if (auto* active = current.asActive()) {
        // The controls are tied to the session as soon as it turns active, before a control layer
        // is built on the binding.
        if (active->state == ZelMediaSessionPlayingState::initializing) {
            controlBinding_->bindControlable(session);
            controlBinding_->bindProvider(session);
        }
        // Taken on the step from initializing to active when autoplay is off: the player reports
        // readyToPlay and waits for play(). With autoplay on, or on later active states, control
        // falls through.
        if (previous && previous->isInitializing() && config_ &&
            !config_->playbackOptions()->autoplay) {
            setState(State::readyToPlay(session));
            return;
        }
        // Only while no control layer is stacked: a later playing state (after a pause, a
        // resume) keeps the one there, and so does a layer the host stacked itself.
        if (active->state == ZelMediaSessionPlayingState::playing &&
            !hasLayerOfType(ZelLayerType::defaultControlLayer))
            addControlLayer(session);
        removeLayersOfType(static_cast<int>(ZelLayerType::loading));
        // On the first playing state addControlLayer has already set readyToPlay, so that state
        // comes first and activeMediaSession follows. Other active states, such as a pause, set
        // activeMediaSession again.
        setState(State::activeMediaSession(session));
    } else if (auto* suspended = current.asSuspended()) {
        // A suspension shows its error but keeps the session and the player's state, so the
        // overlay's action can resume it. A session error goes to didFail instead, which closes
        // the session.
        if (suspended->error)
            createErrorOverlay(*suspended->error);
    } else if (auto* failed = current.asError()) {
        didFail(failed->error);
    } else if (current.isCompleted()) {
        if (auto layer = createEndscreen(config_))
            if (auto view = layer->layerView())
                layerManager_->insert(view, ZelLayerType::endscreen, true);
    }
}

// Returns null when there is no configuration or its endscreen is absent or disabled, and the
// caller then leaves the finished video as it is.
std::shared_ptr<ZelPlayerLayer>
ZelPlayer::createEndscreen(const std::shared_ptr<ZelPlayerConfig>& config) {
    if (!config || !config->endscreen() || !config->endscreen()->isEnabled)
        return nullptr;
    auto layer = ZelEndscreenLayerDefault::create();
    // Both handlers hold the player and the layer weakly: the configuration may outlive the
    // player in the host's hands, and must not keep a released player or a removed layer.
    std::weak_ptr<ZelPlayer> weak = shared_from_this();
    std::weak_ptr<ZelEndscreenLayerDefault> weakLayer = layer;
    // The handler is stored in the configuration, not in the layer, so building another endscreen
    // for the same configuration replaces it.
    config->endscreen()->onReplay = [weak, weakLayer] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto shown = weakLayer.lock(); shown && self->layerManager_)
            self->layerManager_->removeLayer(shown->layerView(), ZelLayerType::endscreen, true);
        if (self->mediaSession_)
            if (auto channel = self->mediaSession_->selectedSessionController())
                channel->seek(0.0, nullptr, nullptr);
        // The run is past configProvided here, so play() goes to the session, which has just been
        // asked to seek to 0.
        self->play();
    };
    layer->setConfig(config);
    layer->onDismiss = [weak](ZelPlayerControlLayerOverlay& overlay) {
        auto self = weak.lock();
        if (!self)
            return;
        // A presented player exists for this one video: choosing another ends it.
        if (std::dynamic_pointer_cast<ZelPlayerModePresentation>(self->mode_)) {
            self->release();
            return;
        }
        if (self->layerManager_)
            self->layerManager_->removeLayer(overlay.layerView(), ZelLayerType::endscreen, true);
    };
    return layer;
}

void ZelPlayer::addControlLayer(const std::shared_ptr<ZelMediaSession>& session) {
    auto config = session->config();
    if (config && config->watermark()->isEnabled) {
        auto watermark = ZelWatermarkLayer::create();
        watermark->setWatermark(config->watermark());
        if (auto view = watermark->layerView())
            layerManager_->insert(view, ZelLayerType::watermark, false);
    }
    // Without a configuration or a theme value this is 0, the number under which ZelPlayerBuilder
    // registers the built-in control layer.
    std::int64_t theme = config ? config->theme().value_or(0) : 0;
    auto layer = factories_.controlOverlay
                     ? factories_.controlOverlay->createPlayerControlOverlay(theme, controlBinding_)
                     : nullptr;
    // The factory may be absent or return null. The player then runs without controls, observers
    // hear of no overlay, and readyToPlay is still set below.
    if (layer) {
        layerManager_->updateWithOverlay(layer);
        layer->setPlayerConfig(config_);
        // The layer gets the bridge and not the player, so a control layer kept by the host does
        // not keep the player alive.
        layer->setRelatedPlayer(controlsBridge_);
        notifyObservers(
            [&](ZelPlayerObserver& o) { o.zelPlayerDidCreateControlOverlay(*this, layer); });
    }
    setState(State::readyToPlay(session));
}

// ---------------------------------------------------------------------------------------------
// Errors

void ZelPlayer::didFail(ZelError failure) {
    // Must come before the reset, which empties config_ and with it the host's own messages.
    if (config_)
        failure = config_->customMessageProvider()->injectCustomMessage(failure);
    if (mediaSession_)
        mediaSession_->suspend(failure, false);
    // The reset ends by setting readyToInitialize and also resets the layers. The error state and
    // its overlay therefore follow it; set earlier, the state would be overwritten.
    sessionReset();
    setState(State::error(failure));
    createErrorOverlay(failure);
}

void ZelPlayer::createErrorOverlay(const ZelError& failure) {
    if (!layerManager_)
        return;
    std::shared_ptr<ZelErrorLayer> layer;
    if (customLayerDelegate_)
        layer = customLayerDelegate_->errorLayer(*this, failure);
    else
        layer = ZelDefaultErrorLayer::create();
    if (!layer)
        return;
    // A host layer that already carries an error keeps it, together with its action. Otherwise a
    // copy of the failure is given an action chosen by error type, and the state's own error stays
    // unchanged.
    if (!layer->error()) {
        ZelError shown = failure;
        std::weak_ptr<ZelPlayer> weak = shared_from_this();
        auto composer = ZelErrorActionComposer::create(
            [weak](bool restoring) {
                // Looks up the session when the action runs, not when the overlay is built. With
                // no session at that moment, as after didFail, there is nothing to resume.
                if (auto self = weak.lock())
                    if (self->mediaSession_)
                        self->mediaSession_->resume(restoring);
            },
            layerManager_);
        shown.setAction(composer->action(failure.type()));
        layer->setError(shown);
    }
    if (auto view = layer->layerView())
        layerManager_->insert(view, ZelLayerType::error, false);
}

// ---------------------------------------------------------------------------------------------
// Reset and release

void ZelPlayer::releaseAsset() {
    // Only an asset that is still waiting is released here: createMediaSession has emptied
    // pendingAsset_ once a session took over, so an asset in use is not touched.
    if (auto asset = std::move(pendingAsset_))
        asset->release();
    pendingAsset_.reset();
    streamRequested_ = false;
}

// Brings the player back to readyToInitialize from any point of a run. It is shared by start(),
// replace(), didFail() and release(), and may run when no session exists.
void ZelPlayer::sessionReset() {
    auto self = shared_from_this();
    // Sent first, while session, configuration and layers are still in place for observers to
    // read. The local strong pointer keeps the player alive if one of them drops the last outside
    // reference.
    notifyObservers([&](ZelPlayerObserver& o) { o.zelPlayerWillReset(*self); });
    // Moved out before closing, so code called during close() finds mediaSession_ empty. The
    // bridge is removed first, and output channel changes caused by closing do not reach the
    // player.
    if (auto session = std::move(mediaSession_)) {
        session->remove(sessionBridge_);
        session->close();
    }
    mediaSession_.reset();
    releaseAsset();
    controlBinding_->reset();
    if (layerManager_)
        layerManager_->reset();
    if (mode_)
        mode_->reset();
    // Raised before the bag is replaced. Destroying the old bag ends the subscriptions of this
    // run, and one still on its way to keepForRoad no longer matches and is disposed there.
    ++road_;
    sessionDisposeBag_ = std::make_unique<platform::rx::DisposeBag>();
    config_.reset();
    setState(State::initializing(InitializingState::readyToInitialize));
}

// May be called repeatedly, but only the first call acts; a later one returns without running its
// completion. The end can come after this call returns, since the mode decides when finish runs.
void ZelPlayer::release(std::function<void()> completion) {
    ZEL_ASSERT_MAIN_LOOP();
    if (!state_ || releasing_)
        return;
    // Set before the reset, because observers told of it may call start(), replace() or release()
    // again, and those calls must return at their guards.
    releasing_ = true;
    auto self = shared_from_this();
    sessionReset();
    controlBinding_->release();
    if (layerManager_)
        layerManager_->release();
    // Removed after sessionReset(), so that observers still receive zelPlayerWillReset.
    for (const auto& observer : observers())
        remove(observer);
    // Holds the player strongly, so it outlives a closing animation even when the host has already
    // let go of it.
    auto finish = [self, completion] {
        self->customLayerDelegate_.reset();
        self->configDelegate_.reset();
        self->previewLayerDelegate_.reset();
        self->mode_.reset();
        self->layerManager_.reset();
        // Ends the two lifecycle subscriptions that hold the player strongly; without this step it
        // would never be destroyed.
        self->lifecycleDisposeBag_.reset();
        self->sessionDisposeBag_.reset();
        self->factories_ = {};
        self->controlBinding_.reset();
        ZelPlayerRegistry::sharedInstance().unregisterPlayer(*self);
        // Emptied after the other members, since the public methods take an empty state_ as the
        // sign of a finished release. The completion runs afterwards and sees that final
        // condition.
        self->state_.reset();
        if (completion)
            completion();
    };
    if (mode_)
        mode_->release(finish);
    else
        finish();
}

// ---------------------------------------------------------------------------------------------
// Setup

void ZelPlayer::setup(const ZelPlayerSetup& setup,
                      std::function<void(const std::optional<ZelError>&)> completion) {
    // The completion is posted to the main loop, so it runs after setup() has returned, and it
    // always receives an empty error.
    ZEL_ASSERT_MAIN_LOOP();
    ZelPlayerBuilder::shared().addAdvertisementProvider<ZelAdvertisementProviderIMA>();
    ZelChromeCast::setupChromeCast(setup.chromeCastAppId);
    platform::RunLoop::main()->post([completion] {
        if (completion)
            completion(std::nullopt);
    });
}

} // namespace zel
