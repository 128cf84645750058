#pragma once

#include "zel/config/ZelPlayerControlType_research.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/platform/ui/View.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

class ZelMultistateButton;
class ZelPlayerControlBinding;
class ZelPlayerControlsPositionConfig;
class ZelSlider;

/// A minimal control layer that places up to five controls in the corners and along the middle
/// of the picture, as the configuration's `controlElementPositions` says. It makes and binds
/// no control: its owner sets the controls, adds them as subviews and sets `config` (when the
/// player reports the new control layer). Register it for a theme with the builder.
///
/// Corners hold a row each, 16 points in from both edges, growing towards the middle with 16
/// points between neighbours, bottoms aligned with the row's first control; left and right are
/// the physical edges. Controls keep their own sizes; the one in the very middle is 300 points
/// wide. An entry whose control is not set (or not inside the layer) is skipped, and the next
/// entry of its row takes its place. A control listed in several positions is placed once, at
/// the first of them in the order top left, top right, bottom left, bottom right (each row from
/// its first entry), top middle, middle, bottom middle.
///
/// Controls are placed once per change of the positions, the controls or the layer's size;
/// constraints of an earlier placement are removed first.
class ZelConfigPlayerControlOverlayView : public platform::ui::View, public ZelPlayerControlLayer {
public:
    static std::shared_ptr<ZelConfigPlayerControlOverlayView>
    create(std::shared_ptr<ZelPlayerControlBinding> binding);

    // The control-layer contract. The player access is held strongly.
    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        sizeClass_ = std::move(sizeClass);
    }
    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const override {
        return relatedPlayer_;
    }
    void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess> player) override {
        relatedPlayer_ = std::move(player);
    }
    std::shared_ptr<ZelPlayerConfig> playerConfig() const override { return playerConfig_; }
    void setPlayerConfig(std::shared_ptr<ZelPlayerConfig> config) override {
        playerConfig_ = std::move(config);
    }
    /// Does nothing.
    void reset() override {}

    /// Kept; the layer binds nothing itself.
    const std::shared_ptr<ZelPlayerControlBinding>& controlBinding() const {
        return controlBinding_;
    }

    /// The configuration whose positions are applied (the player sets `playerConfig`; the
    /// owner sets this one, possibly to the same object).
    const std::shared_ptr<ZelPlayerConfig>& config() const { return config_; }
    void setConfig(std::shared_ptr<ZelPlayerConfig> config);

    const std::shared_ptr<ZelMultistateButton>& playButton() const { return playButton_; }
    void setPlayButton(std::shared_ptr<ZelMultistateButton> button);
    const std::shared_ptr<ZelMultistateButton>& pauseButton() const { return pauseButton_; }
    void setPauseButton(std::shared_ptr<ZelMultistateButton> button);
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const {
        return playPauseToggleButton_;
    }
    void setPlayPauseToggleButton(std::shared_ptr<ZelMultistateButton> button);
    const std::shared_ptr<ZelMultistateButton>& fullscreenButton() const {
        return fullscreenButton_;
    }
    void setFullscreenButton(std::shared_ptr<ZelMultistateButton> button);
    const std::shared_ptr<ZelSlider>& progressSlider() const { return progressSlider_; }
    void setProgressSlider(std::shared_ptr<ZelSlider> slider);

    /// The control set for a placeable type; null when that member is not set.
    std::shared_ptr<platform::ui::View> control(ZelPlayerControlType_research type) const;

    /// The constraints of the current placement.
    const std::vector<platform::ui::LayoutConstraintPtr>& placementConstraints() const {
        return placed_;
    }

    void layoutSubviews() override;
    std::string typeName() const override { return "ZelConfigPlayerControlOverlayView"; }

protected:
    friend class platform::ui::View;
    explicit ZelConfigPlayerControlOverlayView(std::shared_ptr<ZelPlayerControlBinding> binding);

private:
    /// What a placement was made from; a new placement is due when it changes.
    struct PlacementInput {
        std::array<std::optional<std::vector<ZelPlayerControlType_research>>, 4> corners;
        std::array<std::optional<ZelPlayerControlType_research>, 3> middles;
        std::uint64_t controlsGeneration = 0;
        std::array<const View*, 5> superviews{};
        platform::ui::Size size;
        bool operator==(const PlacementInput&) const = default;
    };
    std::optional<PlacementInput> currentInput() const;
    void place(const ZelPlayerControlsPositionConfig& positions);
    void placeCorner(const std::optional<std::vector<ZelPlayerControlType_research>>& list,
                     int corner, std::vector<const View*>& done);
    void placeMiddle(std::optional<ZelPlayerControlType_research> type, int position,
                     std::vector<const View*>& done);
    std::shared_ptr<platform::ui::View> placeable(ZelPlayerControlType_research type,
                                                  const std::vector<const View*>& done) const;
    void add(const platform::ui::LayoutConstraintPtr& constraint);
    void controlsChanged() {
        ++controlsGeneration_;
        setNeedsLayout();
    }

    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer_;
    std::shared_ptr<ZelPlayerConfig> playerConfig_;
    std::shared_ptr<ZelSizeClass> sizeClass_;
    const std::shared_ptr<ZelPlayerControlBinding> controlBinding_;
    std::shared_ptr<ZelPlayerConfig> config_;
    std::shared_ptr<ZelMultistateButton> playButton_;
    std::shared_ptr<ZelMultistateButton> pauseButton_;
    std::shared_ptr<ZelMultistateButton> playPauseToggleButton_;
    std::shared_ptr<ZelMultistateButton> fullscreenButton_;
    std::shared_ptr<ZelSlider> progressSlider_;

    std::uint64_t controlsGeneration_ = 0;
    std::optional<PlacementInput> placedFor_;
    std::vector<platform::ui::LayoutConstraintPtr> placed_;
};

} // namespace zel
