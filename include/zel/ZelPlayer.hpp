#pragma once

#include "zel/ZelError.hpp"
#include "zel/ZelObservable.hpp"
#include "zel/ZelPlayerObserver.hpp"
#include "zel/ZelPlayerSetup.hpp"
#include "zel/ZelPlayerState.hpp"
#include "zel/config/ZelFeature.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/modes/ZelPlayerModeSettings.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"
#include "zel/platform/rx/ValueRelay.hpp"
#include "zel/platform/ui/Geometry.hpp"
#include "zel/session/ZelMediaAudioTrack.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

namespace platform::rx {
class DisposeBag;
}
namespace platform::ui {
class View;
class ViewController;
} // namespace platform::ui

class ZelAdvertisementProviderFactory;
class ZelAnalyticsFactory;
class ZelDRMProviderFactory;
class ZelLayerManager;
class ZelMediaSession;
class ZelMediaSessionState;
class ZelPlayerConfig;
class ZelPlayerConfigConvertible;
class ZelPlayerControlBinding;
class ZelPlayerControlLayer;
class ZelPlayerControlOverlayFactory;
class ZelPlayerCustomLayerDelegate;
class ZelPlayerLayer;
class ZelPlayerMode;
class ZelPlayerRotation;
class ZelStreamUrlProviderFactory;
class ZelURLAsset;

/// The player a host drives: it runs one configuration at a time from loading to an active
/// media session, turns session states into player states, layers and observer calls, and
/// tears everything down on reset, failure or release. Made only by `ZelPlayerBuilder`.
///
/// Threads: every call, and every call back to the host, happens on the main loop.
///
/// Release is required: a player holds itself (through the player list, its mode and its
/// session) until `release()`, so a player dropped without it stays alive with its pipeline,
/// timers and views. Nothing else needs closing by the host: `release()` closes the media
/// session, the mode (its window or the view it placed), the layers and the control layer.
class ZelPlayer : public ZelObservable<ZelPlayerObserver>,
                  public std::enable_shared_from_this<ZelPlayer> {
public:
    using State = ZelPlayerState;
    using InitializingState = ZelPlayerInitializingState;
    struct ModeSettings {
        using Inline = ZelPlayerModeSettingsInline;
        using Presentation = ZelPlayerModeSettingsPresentation;
    };
    struct Factories {
        std::shared_ptr<ZelPlayerControlOverlayFactory> controlOverlay;
        std::shared_ptr<ZelStreamUrlProviderFactory> streamUrlProvider;
        std::shared_ptr<ZelAdvertisementProviderFactory> advertisementProvider;
        std::shared_ptr<ZelDRMProviderFactory> drmProvider;
        std::shared_ptr<ZelAnalyticsFactory> analytics;
    };

    /// The host's one-time start-up: registers the built-in parts that setup provides and
    /// starts casting; `completion` runs once, later, on the main loop, with no error.
    static void setup(const ZelPlayerSetup& setup,
                      std::function<void(const std::optional<ZelError>&)> completion);

    ~ZelPlayer() override;

    /// Loads the stored configuration source and runs the road to playback.
    void start();
    /// Resets the session and stores another source; nothing loads until the next `start()`.
    void replace(std::shared_ptr<ZelPlayerConfigConvertible> config);
    /// Tears the player down; `completion` runs once the mode has released. Required before
    /// the host lets go of the player. A second call returns at once without calling its
    /// completion.
    void release(std::function<void()> completion = {});
    // Public controls. Each forwards to the media session, its selected channel, the mode or
    // the layer manager, and does nothing without what it needs or once released.
    using ModeChangeAnimation = std::function<void(ZelPlayerModeState, platform::ui::Rect, double)>;
    using ModeChangeCompletion = std::function<void(ZelPlayerModeState, platform::ui::Rect)>;
    using LayerCompletion = std::function<void()>;

    /// Requests the stream while the preview waits; otherwise the session's play.
    void play();
    void pause();
    void mute();
    void unmute();
    /// False without a session.
    bool isMuted() const;
    /// 0 without a session.
    float volume() const;
    /// Straight to the selected channel.
    void changeVolume(float volume);
    /// A fraction of the stream (0 start, 1 end), straight to the selected channel.
    void seek(double fraction);
    /// Seconds, negative goes back, straight to the selected channel.
    void seekBy(double seconds);
    /// The stream's alternative audio tracks; none without a session.
    std::vector<ZelMediaAudioTrack> audioTracks() const;
    /// Straight to the selected channel; nothing without a session.
    void selectAudioTrack(const ZelMediaAudioTrack& track);
    /// Without a session the date becomes the configuration's start date.
    void seekToDate(std::chrono::system_clock::time_point date);
    /// Suspends mode and session and gives up the master role until `resume()`.
    void suspend(bool continueExternalPlayback);
    /// Only from `suspended`: takes the master role back unless another player took it.
    void resume();
    /// `resume()`, then also leaves a session suspension caused by an error.
    void restore();
    /// Asks the mode for the other state; nothing when the mode is in `state` already.
    void changePlayerMode(ZelPlayerModeState state);
    /// `inline` once released.
    ZelPlayerModeState currentPlayerMode() const;
    /// Runs with every mode change until the next session reset drops it.
    void addPlayerModeChangeAnimation(ModeChangeAnimation animation,
                                      ModeChangeCompletion completion = {});
    void replaceControlLayer(const std::shared_ptr<ZelPlayerControlLayer>& layer);
    /// The views stacked under `type`; none when it has none or once released.
    std::optional<std::vector<std::shared_ptr<platform::ui::View>>>
    controlLayer(ZelLayerType type) const;
    void insertLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType type,
                     bool animated, LayerCompletion completion = {});
    void removeLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType type,
                     bool animated, LayerCompletion completion = {});
    /// Looks the view up under every type (`type` does not narrow the search); a view that is
    /// not stacked stays as it is and the completion is not called. The view stays stacked.
    void hideLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType type,
                   bool animated, LayerCompletion completion = {});
    void showLayer(const std::shared_ptr<platform::ui::View>& view, ZelLayerType type,
                   bool animated, LayerCompletion completion = {});
    /// True without a configuration; otherwise the configuration's feature access decides
    /// (a refusal runs its access-denied hook).
    bool requestAccess(ZelFeatureType feature) const;

    /// None once released.
    std::optional<State> state() const;
    std::optional<platform::rx::Observable<State>> stateObservable() const;

    bool isMaster() const { return isMaster_; }
    /// Every assignment reaches the mode; true clears every other player's flag.
    void setIsMaster(bool master);

    /// The loaded configuration (after the configuration delegate); none before it loaded.
    std::shared_ptr<ZelPlayerConfig> config() const { return config_; }
    /// The session of the current road: none until the stream URL is resolved, and again after
    /// every reset.
    std::shared_ptr<ZelMediaSession> mediaSession() const { return mediaSession_; }
    /// The binding of the controls to the playback, one for the player's life; none once
    /// released.
    std::shared_ptr<ZelPlayerControlBinding> controlBinding() const { return controlBinding_; }

    // The host's delegates, held until release. Unset: the built-in layers and the loaded
    // configuration as it is, and the preview starts playback when tapped.
    const std::shared_ptr<ZelPlayerCustomLayerDelegate>& customLayerDelegate() const {
        return customLayerDelegate_;
    }
    void setCustomLayerDelegate(std::shared_ptr<ZelPlayerCustomLayerDelegate> delegate) {
        customLayerDelegate_ = std::move(delegate);
    }
    const std::shared_ptr<ZelPlayerConfigDelegate>& configDelegate() const {
        return configDelegate_;
    }
    void setConfigDelegate(std::shared_ptr<ZelPlayerConfigDelegate> delegate) {
        configDelegate_ = std::move(delegate);
    }
    const std::shared_ptr<ZelPreviewLayerDelegate>& previewLayerDelegate() const {
        return previewLayerDelegate_;
    }
    void setPreviewLayerDelegate(std::shared_ptr<ZelPreviewLayerDelegate> delegate) {
        previewLayerDelegate_ = std::move(delegate);
    }

private:
    friend class ZelPlayerBuilder;
    // Finds the player of a session for the master rule.
    friend class ZelPlayerRegistry;
    struct Token {};
    // The player hears its session and its mode through these, so that hosts do not see it
    // as an observer of either.
    class SessionBridge;
    class ModeBridge;
    // What the control binding and the control layer need of the player: the binding holds it
    // weakly, the layer as it chooses; it holds the player weakly.
    class ControlsBridge;

    static std::shared_ptr<ZelPlayer>
    createInline(std::shared_ptr<ZelPlayerConfigConvertible> config,
                 const ModeSettings::Inline& settings, std::shared_ptr<ZelPlayerRotation> rotation,
                 Factories factories);
    static std::shared_ptr<ZelPlayer>
    createPresentation(std::shared_ptr<ZelPlayerConfigConvertible> config,
                       std::shared_ptr<platform::ui::ViewController> presenter,
                       const ModeSettings::Presentation& settings, Factories factories);

public:
    ZelPlayer(Token, std::shared_ptr<ZelPlayerConfigConvertible> config, Factories factories);

private:
    void setState(const State& state);
    // The session's output: the external-playback layer follows it.
    void mediaSessionDidChangeOutputChannelTo(ZelMediaSessionOutputChannel channel);
    // The mode's transitions reach the player observers.
    void willChangeToFullscreen();
    void didChangeToFullscreen(ZelPlayerMode& mode);
    void willChangeToInline();
    void didChangeToInline(ZelPlayerMode& mode);
    void setUp();
    void subscribeOnPlayerState();
    void subscribeOnIsMaster();
    void stateChanged(const State& state);
    void initialize(const std::shared_ptr<ZelPlayerConfigConvertible>& source);
    void configLoaded(std::shared_ptr<ZelPlayerConfig> config);
    void addLoadingLayer();
    bool hasLayerOfType(ZelLayerType type) const;
    void removeLayersOfType(int type);
    void composePreviewLayer(const std::shared_ptr<ZelPlayerConfig>& config);
    void previewOverlayTapped();
    void onFeatureAccessDenied(ZelFeatureType feature);
    void loadMediaSource(const std::shared_ptr<ZelPlayerConfig>& config);
    void createMediaSession(std::shared_ptr<ZelURLAsset> asset,
                            const std::shared_ptr<ZelPlayerConfig>& config);
    void subscribeOnMediaSessionState(const std::shared_ptr<ZelMediaSession>& session);
    void mediaSessionStateChanged(const std::shared_ptr<ZelMediaSession>& session,
                                  const std::optional<ZelMediaSessionState>& previous,
                                  const ZelMediaSessionState& current);
    void addControlLayer(const std::shared_ptr<ZelMediaSession>& session);
    void didFail(ZelError error);
    void createErrorOverlay(const ZelError& error);
    std::shared_ptr<ZelPlayerLayer> createEndscreen(const std::shared_ptr<ZelPlayerConfig>& config);
    void sessionReset();
    /// Keeps a subscription made for the road `road` in the road's bag; one whose road was reset
    /// while it was made (a source that answered at once with a failure) ends at once.
    void keepForRoad(std::uint64_t road, platform::rx::DisposablePtr subscription);
    void releaseAsset();
    void notifyObservers(const std::function<void(ZelPlayerObserver&)>& event);

    // The parts a host reaches through the player's own calls and the control layer's access.
    std::shared_ptr<ZelLayerManager> layerManager() const { return layerManager_; }
    std::shared_ptr<ZelPlayerMode> mode() const { return mode_; }

    std::shared_ptr<ZelPlayerMode> mode_;
    std::shared_ptr<ZelPlayerConfigConvertible> configConvertable_;
    std::shared_ptr<ZelPlayerConfig> config_;
    std::shared_ptr<platform::rx::ValueRelay<State>> state_;
    bool isMaster_ = false;
    platform::rx::ValueRelay<bool> isMasterRelay_{false};
    std::shared_ptr<ZelLayerManager> layerManager_;
    std::shared_ptr<ZelMediaSession> mediaSession_;
    std::shared_ptr<ZelPlayerControlBinding> controlBinding_;
    Factories factories_;
    std::unique_ptr<platform::rx::DisposeBag> lifecycleDisposeBag_;
    std::unique_ptr<platform::rx::DisposeBag> sessionDisposeBag_;
    // Counts the resets: each road (configuration, stream, session) has its own number.
    std::uint64_t road_ = 0;
    // The asset of a stream request that no session has taken over yet.
    std::shared_ptr<ZelURLAsset> pendingAsset_;
    bool streamRequested_ = false;
    // Set from the first release on: a mode that fades out keeps the state until it is done.
    bool releasing_ = false;
    std::shared_ptr<ZelPlayerRotation> rotation_;
    std::shared_ptr<SessionBridge> sessionBridge_;
    std::shared_ptr<ModeBridge> modeBridge_;
    std::shared_ptr<ControlsBridge> controlsBridge_;
    std::shared_ptr<ZelPlayerCustomLayerDelegate> customLayerDelegate_;
    std::shared_ptr<ZelPlayerConfigDelegate> configDelegate_;
    std::shared_ptr<ZelPreviewLayerDelegate> previewLayerDelegate_;
};

} // namespace zel
