#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <memory>

namespace zel {

namespace platform::ui {
class ImageView;
class Label;
class StackView;
} // namespace platform::ui
class ZelSizeClass;

/// Covers the picture while it plays on another screen: on black, a large cast icon over one
/// or two centred lines that name where the video plays (the device name in bold). The player
/// stacks it as type `externalPlayback` while the output is not the device, unless the host's
/// custom-layer delegate supplies another layer.
class ZelPlayerExternalPlaybackLayer : public platform::ui::View, public ZelPlayerLayer {
public:
    static std::shared_ptr<ZelPlayerExternalPlaybackLayer> create();

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        sizeClass_ = std::move(sizeClass);
    }
    /// Changes nothing.
    void reset() override {}

    /// `airPlay` at first.
    ZelMediaSessionOutputChannel type() const { return type_; }
    /// Relabels the layer for the new output.
    void setType(ZelMediaSessionOutputChannel type);
    /// The localised title, a blank, and the name of the output device: the AirPlay route's
    /// first output, or the name of the current cast session's device (empty without one).
    void composeLabelText();

    const std::shared_ptr<platform::ui::Label>& externalLabel() const { return externalLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& externalLogo() const { return externalLogo_; }
    const std::shared_ptr<platform::ui::StackView>& contentStackView() const {
        return contentStackView_;
    }

    std::string typeName() const override { return "ZelPlayerExternalPlaybackLayer"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerExternalPlaybackLayer(const platform::ui::Rect& frame);

private:
    void setupContentStackView();
    void setupExternalLogo();
    void setupExternalLabel();
    void setupConstraints();

    std::shared_ptr<ZelSizeClass> sizeClass_;
    ZelMediaSessionOutputChannel type_ = ZelMediaSessionOutputChannel::airPlay;
    std::shared_ptr<platform::ui::StackView> contentStackView_;
    std::shared_ptr<platform::ui::ImageView> externalLogo_;
    std::shared_ptr<platform::ui::Label> externalLabel_;
};

} // namespace zel
