#pragma once

#include "zel/ZelPlayerControlLayer_Trial.hpp"
#include "zel/controls/PlayerFadingHandler.hpp"

#include <memory>

namespace zel {

/// Reads the parts of an alternative control layer for its tests: what a host does not see.
class ZelPlayerControlLayer_TrialTestPeer {
public:
    explicit ZelPlayerControlLayer_TrialTestPeer(const ZelPlayerControlLayer_Trial& layer)
        : layer_(layer) {}

    const std::shared_ptr<ZelPlayerControlBinding>& controlBinding() const {
        return layer_.controlBinding_;
    }
    std::shared_ptr<platform::Timer> fadingTimer() const { return layer_.fadingHandler_->timer(); }
    std::shared_ptr<platform::ui::TapGestureRecognizer> gestureRecognizer() const {
        return layer_.fadingHandler_->contentViewGestureRecognizer;
    }
    const std::shared_ptr<platform::ui::View>& contentView() const { return layer_.contentView_; }
    const std::shared_ptr<ZelMultistateButton>& dismissButton() const {
        return layer_.dismissButton_;
    }
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const {
        return layer_.playPauseToggleButton_;
    }
    const std::shared_ptr<ZelMultistateButton>& fullscreenButton() const {
        return layer_.fullscreenButton_;
    }
    const std::shared_ptr<ZelSlider>& progressSlider() const { return layer_.progressSlider_; }
    const std::shared_ptr<platform::ui::Label>& elapsedTimeLabel() const {
        return layer_.elapsedTimeLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& durationTimeLabel() const {
        return layer_.durationTimeLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& livestreamOffsetLabel() const {
        return layer_.livestreamOffsetLabel_;
    }
    const std::shared_ptr<ZelMultistateButton>& liveButton() const { return layer_.liveButton_; }
    const std::shared_ptr<ZelMultistateButton>& seekBackButton() const {
        return layer_.seekBackButton_;
    }
    const std::shared_ptr<ZelMultistateButton>& seekForwardButton() const {
        return layer_.seekForwardButton_;
    }
    const std::shared_ptr<ZelLoadingViewDefault>& loadingView() const {
        return layer_.loadingView_;
    }
    const std::shared_ptr<ZelMultistateButton>& muteButton() const { return layer_.muteButton_; }
    const std::shared_ptr<ZelSlider>& volumeSlider() const { return layer_.volumeSlider_; }
    const std::shared_ptr<ZelMultistateLabel>& outputChannelLabel() const {
        return layer_.outputChannelLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return layer_.titleLabel_; }
    const std::shared_ptr<ZelCastButton>& chromeCastButton() const {
        return layer_.chromeCastButton_;
    }
    const std::shared_ptr<platform::ui::SystemVolumeView>& mpVolume() const {
        return layer_.mpVolume_;
    }
    const std::shared_ptr<platform::ui::StackView>& externalEventStackView() const {
        return layer_.externalEventStackView_;
    }
    const platform::ui::LayoutConstraintPtr& centerButtonWidthConstraint() const {
        return layer_.centerButtonWidthConsraint_;
    }
    const platform::ui::LayoutConstraintPtr& centerButtonHeightConstraint() const {
        return layer_.centerButtonHeightConsraint_;
    }

private:
    const ZelPlayerControlLayer_Trial& layer_;
};

} // namespace zel
