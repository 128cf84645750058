#pragma once

#include "zel/modes/ZelPlayerModeObserver.hpp"
#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"

#include <memory>

namespace zel {

class ZelPlayerControlViewModifier;

/// Turns the playback signals of the binding's signal source and the events of its player's
/// mode into updates of the bound controls, through the view modifier. Does nothing without
/// a modifier. Controls are views: every signal must arrive on the main loop (debug builds
/// stop at one that does not).
class ZelPlayerControlBindingObservers : public ZelMediaPlaybackSignalsDelegate,
                                         public ZelPlayerModeObserver {
public:
    ZelPlayerControlBindingObservers() = default;

    const std::shared_ptr<ZelPlayerControlViewModifier>& modifier() const { return modifier_; }
    void setModifier(std::shared_ptr<ZelPlayerControlViewModifier> modifier) {
        modifier_ = std::move(modifier);
    }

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
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel channel) override;

    void didFinishPresenting(ZelPlayerMode& mode) override;
    void willChangeToFullscreen(ZelPlayerMode& mode) override;
    void willChangeToInline(ZelPlayerMode& mode) override;

private:
    std::shared_ptr<ZelPlayerControlViewModifier> modifier_;
};

} // namespace zel
