/*
 * Combines an overlay with the feature-layer interface. View and size-class calls go straight to
 * the overlay, while the configuration and the feature are only stored and handed back. Instances
 * come from create, which also lays out the subviews that the accessors expose.
 */
#pragma once

#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/features/ZelFeatureLayer.hpp"

namespace zel {

namespace platform::ui {
// Forward declarations are enough here, because the header holds these types only through
// shared_ptr.
class Label;
class StackView;
} // namespace platform::ui

/// The built-in feature-access notice: the same title and message whatever the feature,
/// closed with the overlay's close button. One layer serves one refused request.
class ZelFeatureLayerDefault : public ZelPlayerControlLayerOverlay, public ZelFeatureLayer {
public:
    // Adds the constraints as well, which the constructor alone does not do.
    static std::shared_ptr<ZelFeatureLayerDefault> create(const platform::ui::Rect& frame = {});

    // The qualified name selects the overlay's implementation; an unqualified call would reach
    // this override again and recurse without end. The two size-class methods below follow the
    // same pattern.
    std::shared_ptr<platform::ui::View> layerView() override {
        return ZelPlayerControlLayerOverlay::layerView();
    }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override {
        return ZelPlayerControlLayerOverlay::playerSizeClass();
    }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        ZelPlayerControlLayerOverlay::setPlayerSizeClass(std::move(sizeClass));
    }

    /// Setting them changes nothing on screen.
    std::shared_ptr<ZelPlayerConfig> config() const override { return config_; }
    void setConfig(std::shared_ptr<ZelPlayerConfig> config) override {
        config_ = std::move(config);
    }
    std::optional<ZelFeatureType> feature() const override { return feature_; }
    void setFeature(std::optional<ZelFeatureType> feature) override { feature_ = feature; }

    /// Drops the dismissal handler and empties both texts.
    void reset() override;

    const std::shared_ptr<platform::ui::StackView>& contentStackView() const {
        return contentStackView_;
    }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const platform::ui::ViewPtr& separatorView() const { return separatorView_; }
    const std::shared_ptr<platform::ui::Label>& descriptionLabel() const {
        return descriptionLabel_;
    }

    std::string typeName() const override { return "ZelFeatureLayerDefault"; }

protected:
    // Lets View reach the protected constructor, so that outside code goes through create.
    friend class platform::ui::View;
    explicit ZelFeatureLayerDefault(const platform::ui::Rect& frame);

private:
    void setupLayout();

    // Null until setConfig is called; the notice is built without it.
    std::shared_ptr<ZelPlayerConfig> config_;
    std::optional<ZelFeatureType> feature_;
    // The four view pointers are const: they are set in the constructor and cannot be swapped,
    // though the views behind them can still change, as reset does with the texts.
    const std::shared_ptr<platform::ui::StackView> contentStackView_;
    const std::shared_ptr<platform::ui::Label> titleLabel_;
    const platform::ui::ViewPtr separatorView_;
    const std::shared_ptr<platform::ui::Label> descriptionLabel_;
};

} // namespace zel
