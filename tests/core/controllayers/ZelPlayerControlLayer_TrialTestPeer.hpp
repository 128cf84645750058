/*
 * Gives tests read-only access to the internals of one control layer: its binding, timer,
 * recogniser, controls and two size constraints. Each accessor is const and the peer holds only a
 * const reference, so a test drives the layer by other means and uses the peer to look at the
 * outcome.
 */
#pragma once

#include "zel/ZelPlayerControlLayer_Trial.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"

#include <memory>

namespace zel {

/// Reads the parts of an alternative control layer for its tests: what a host does not see.
class ZelPlayerControlLayer_TrialTestPeer {
public:
    // Binds to the caller's layer without copying it, so the layer must outlive the peer. A
    // temporary layer passed here would be gone once the full expression ends.
    explicit ZelPlayerControlLayer_TrialTestPeer(const ZelPlayerControlLayer_Trial& layer)
        : layer_(layer) {}

    const std::shared_ptr<ZelPlayerControlBinding>& controlBinding() const;
    // Returned by value, as is the recogniser: the caller shares ownership and can keep the old
    // timer to compare with a later one.
    std::shared_ptr<platform::Timer> fadingTimer() const;
    std::shared_ptr<platform::ui::TapGestureRecognizer> gestureRecognizer() const;
    const std::shared_ptr<platform::ui::View>& contentView() const;
    const std::shared_ptr<ZelMultistateButton>& dismissButton() const;
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const;
    const std::shared_ptr<ZelMultistateButton>& fullscreenButton() const;
    const std::shared_ptr<ZelSlider>& progressSlider() const;
    const std::shared_ptr<platform::ui::Label>& elapsedTimeLabel() const;
    const std::shared_ptr<platform::ui::Label>& durationTimeLabel() const;
    const std::shared_ptr<platform::ui::Label>& livestreamOffsetLabel() const;
    const std::shared_ptr<ZelMultistateButton>& liveButton() const;
    const std::shared_ptr<ZelMultistateButton>& seekBackButton() const;
    const std::shared_ptr<ZelMultistateButton>& seekForwardButton() const;
    const std::shared_ptr<ZelLoadingViewDefault>& loadingView() const;
    const std::shared_ptr<ZelMultistateButton>& muteButton() const;
    const std::shared_ptr<ZelSlider>& volumeSlider() const;
    const std::shared_ptr<ZelMultistateLabel>& outputChannelLabel() const;
    const std::shared_ptr<platform::ui::Label>& titleLabel() const;
    const std::shared_ptr<ZelCastButton>& chromeCastButton() const;
    const std::shared_ptr<platform::ui::SystemVolumeView>& mpVolume() const;
    const std::shared_ptr<platform::ui::StackView>& externalEventStackView() const;
    const platform::ui::LayoutConstraintPtr& centerButtonWidthConstraint() const;
    const platform::ui::LayoutConstraintPtr& centerButtonHeightConstraint() const;

private:
    // A reference member cannot be rebound, so a peer stays with one layer and cannot be assigned.
    const ZelPlayerControlLayer_Trial& layer_;
};

} // namespace zel
