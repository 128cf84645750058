#pragma once

#include "zel/platform/rx/Disposable.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace zel {

class ZelCastButton;
class ZelChromeCastDialogView;
class ZelControlBindingPlayerAccess;
class ZelMediaPlaybackControlable;
class ZelMultistateButton;
class ZelPlayerControlValueProvider;
class ZelPlayerControlViewModifier;
class ZelPlayerControlsScheme;
class ZelSeekSequence;
class ZelSlider;

/// Turns the interface events of bound controls into commands on the playback target. Each
/// subscribe operation returns the handles the binder keeps with the control; disposing them
/// ends the control's reactions at once. Every reaction reads `player` and
/// `playbackControlable` when its event arrives, so a new target takes effect at the next tap;
/// without a target the commands are skipped.
///
/// Both are held strongly, so that a target stays alive while controls are bound to it. The
/// handlers themselves hold this object weakly and their controls not at all: a bound control
/// and its handlers never keep each other alive.
class ZelPlayerControlSubscriptions
    : public std::enable_shared_from_this<ZelPlayerControlSubscriptions> {
public:
    using Disposables = std::vector<platform::rx::DisposablePtr>;
    using Scheme = std::shared_ptr<ZelPlayerControlsScheme>;

    static std::shared_ptr<ZelPlayerControlSubscriptions> create() {
        return std::shared_ptr<ZelPlayerControlSubscriptions>(new ZelPlayerControlSubscriptions());
    }
    virtual ~ZelPlayerControlSubscriptions() = default;

    std::shared_ptr<ZelControlBindingPlayerAccess> player;
    std::shared_ptr<ZelMediaPlaybackControlable> playbackControlable;
    /// The scrub in progress, from touch-down to touch-end.
    std::shared_ptr<ZelSeekSequence> seekSequence;
    /// The last slider value the labels were updated for; -1 so that the first always passes.
    float lastSeekValue = -1.0f;

    virtual Disposables subscribeToPlayButton(const std::shared_ptr<ZelMultistateButton>& button);
    virtual Disposables subscribeToPauseButton(const std::shared_ptr<ZelMultistateButton>& button);
    virtual Disposables
    subscribeToPlayPauseButton(const std::shared_ptr<ZelMultistateButton>& playPauseToggle);
    /// Four handles, in this order: the viewer's value changes (seeks while a scrub runs),
    /// every value the slider is set to (time labels and live buttons), touch-down (a new
    /// scrub) and touch-end (the scrub ends).
    virtual Disposables
    subscribeToSliderEvents(const std::shared_ptr<ZelSlider>& slider,
                            const std::shared_ptr<ZelPlayerControlViewModifier>& modifier,
                            const std::shared_ptr<ZelPlayerControlValueProvider>& valueProvider);
    virtual Disposables
    subscribeToFullscreenToggleButton(const std::shared_ptr<ZelMultistateButton>& button);
    virtual Disposables
    subscribeToDismissButton(const std::shared_ptr<ZelMultistateButton>& button);
    virtual Disposables subscribeToLiveButton(const std::shared_ptr<ZelMultistateButton>& button);
    virtual Disposables
    subscribeToSeekBackButton(const std::shared_ptr<ZelMultistateButton>& button,
                              const Scheme& playerControlsScheme);
    virtual Disposables
    subscribeToSeekForwardButton(const std::shared_ptr<ZelMultistateButton>& button,
                                 const Scheme& playerControlsScheme);
    virtual Disposables subscribeToMuteButton(const std::shared_ptr<ZelMultistateButton>& button);
    /// Only the viewer's changes become volume commands: the binding's own updates of the
    /// slider from the volume signals must not come back as commands.
    virtual Disposables subscribeToVolumeSlider(const std::shared_ptr<ZelSlider>& volumeSlider);

protected:
    ZelPlayerControlSubscriptions() = default;

private:
    platform::rx::DisposablePtr
    subscribeToValueControlEvent(const std::shared_ptr<ZelSlider>& slider);
    platform::rx::DisposablePtr
    subscribeToValueRelay(const std::shared_ptr<ZelSlider>& slider,
                          const std::shared_ptr<ZelPlayerControlViewModifier>& modifier,
                          const std::shared_ptr<ZelPlayerControlValueProvider>& valueProvider);
    platform::rx::DisposablePtr subscribeToTouchDownEvent(const std::shared_ptr<ZelSlider>& slider);
    platform::rx::DisposablePtr subscribeToTouchEndEvent(const std::shared_ptr<ZelSlider>& slider);
    void seekWithSeekButton(const Scheme& playerControlsScheme, int seekingDirection);
    /// Runs `action` with this object at each tap of `button`.
    Disposables
    onTap(const std::shared_ptr<ZelMultistateButton>& button,
          std::function<void(ZelPlayerControlSubscriptions&, ZelMultistateButton&)> action);
};

} // namespace zel
