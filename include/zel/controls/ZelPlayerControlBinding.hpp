#pragma once

#include "zel/config/ZelPlayerColors.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"

#include <memory>
#include <optional>

namespace zel {

class ZelPlayer;
class ZelPlayerConfig;
class ZelPlayerControlsScheme;
class ZelMediaPlaybackControlable;
class ZelMediaPlaybackSignals;

/// Receives the playback signals of the binding's signal source on the binding's behalf. The
/// controls it updates are bound in the control-binding work; until then it takes the signals
/// and keeps the last values, which is what a bound control would be brought up to.
class ZelPlayerControlBindingObservers : public ZelMediaPlaybackSignalsDelegate {
public:
    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>&) override {}
    void positionDidChangeTo(float percent, float seconds) override {
        lastPercent = percent;
        lastSeconds = seconds;
    }
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange&) override {}
    void bufferDidChangeTo(float) override {}
    void volumeDidChangeTo(float) override {}
    void mutedDidChangeTo(bool, float) override {}
    void loadingDidChangeTo(bool) override {}
    void didReceivePlaySignal() override { isPlaying = true; }
    void didReceivePauseSignal() override { isPlaying = false; }
    void didReceiveItemReachedEndSignal() override { isPlaying = false; }
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel) override {}

    float lastPercent = 0;
    float lastSeconds = 0;
    bool isPlaying = false;
};

/// Connects interface controls to the current playback. A player holds one for its whole life;
/// it holds the player, the configuration, the playback target and the signal source weakly.
class ZelPlayerControlBinding {
public:
    static std::shared_ptr<ZelPlayerControlBinding> create() {
        return std::shared_ptr<ZelPlayerControlBinding>(new ZelPlayerControlBinding());
    }

    std::shared_ptr<ZelPlayer> player() const { return player_.lock(); }
    void setPlayer(const std::shared_ptr<ZelPlayer>& player) { player_ = player; }

    std::shared_ptr<ZelPlayerConfig> config() const { return config_.lock(); }
    void setConfig(const std::shared_ptr<ZelPlayerConfig>& config) { config_ = config; }

    std::shared_ptr<ZelMediaPlaybackControlable> playbackControlable() const {
        return playbackControlable_.lock();
    }
    void setPlaybackControlable(const std::shared_ptr<ZelMediaPlaybackControlable>& target) {
        playbackControlable_ = target;
    }

    std::shared_ptr<ZelMediaPlaybackSignals> playbackSignals() const {
        return playbackSignals_.lock();
    }
    /// The old source stops signalling the binding; the new one signals its observers object.
    void setPlaybackSignals(const std::shared_ptr<ZelMediaPlaybackSignals>& signals);

    std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme() const { return scheme_; }
    void setPlayerControlsScheme(std::shared_ptr<ZelPlayerControlsScheme> scheme) {
        scheme_ = std::move(scheme);
    }

    void setColors(std::optional<ZelPlayerColors> colors, bool shouldUseConfigColors) {
        colors_ = std::move(colors);
        shouldUseConfigColors_ = shouldUseConfigColors;
    }
    const std::optional<ZelPlayerColors>& colors() const { return colors_; }

    const std::shared_ptr<ZelPlayerControlBindingObservers>& observers() const {
        return observers_;
    }

    /// Unbinds every control, clears the colours and the playback target.
    void reset();

private:
    ZelPlayerControlBinding() : observers_(std::make_shared<ZelPlayerControlBindingObservers>()) {}

    std::weak_ptr<ZelPlayer> player_;
    std::weak_ptr<ZelPlayerConfig> config_;
    std::weak_ptr<ZelMediaPlaybackControlable> playbackControlable_;
    std::weak_ptr<ZelMediaPlaybackSignals> playbackSignals_;
    std::shared_ptr<ZelPlayerControlsScheme> scheme_;
    std::optional<ZelPlayerColors> colors_;
    bool shouldUseConfigColors_ = false;
    std::shared_ptr<ZelPlayerControlBindingObservers> observers_;
};

} // namespace zel
