#pragma once

#include "zel/cast/ZelChromeCastMiniController.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/Slider.hpp"

#include <optional>

namespace zel {

class ZelMultistateButton;

/// The built-in mini controller: a white bar 60 points high with the image, title and subtitle
/// of the media on the receiver, a thin progress bar and a play/pause button. A tap anywhere
/// but on the button tells the delegate. Everything it shows comes through its binding.
class ZelChromeCastDefaultMiniController : public ZelChromeCastMiniController {
public:
    /// The bar's own height, without the key window's bottom inset.
    static constexpr float barHeight = 60;

    static std::shared_ptr<ZelChromeCastDefaultMiniController> create();

    /// 60 plus the key window's bottom safe-area inset (60 without a key window), worked out
    /// on the first read and again at each layout of the view. A value set from outside holds
    /// until then.
    float height() override;
    void setHeight(float height) { height_ = height; }
    std::shared_ptr<ZelPlayerControlBinding> binding() const override { return binding_; }
    /// Unbinds the controls from the previous binding, then binds them to the new one.
    void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding) override;
    std::shared_ptr<ZelChromeCastMiniControllerDelegate> delegate() const override {
        return delegate_.lock();
    }
    /// Held weakly.
    void setDelegate(std::shared_ptr<ZelChromeCastMiniControllerDelegate> delegate) override {
        delegate_ = delegate;
    }
    /// The bar's tap: tells a delegate that is still alive.
    virtual void miniControllerWasClicked();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

protected:
    friend class platform::ui::ViewController;
    ZelChromeCastDefaultMiniController();

private:
    static float computeHeight();
    void setupPlayPauseButton();
    void setupLayout();

    std::optional<float> height_;
    std::shared_ptr<ZelPlayerControlBinding> binding_;
    std::weak_ptr<ZelChromeCastMiniControllerDelegate> delegate_;
    const std::shared_ptr<platform::ui::View> contentView_;
    const std::shared_ptr<platform::ui::ImageView> imageView_;
    const std::shared_ptr<platform::ui::Label> titleLabel_;
    const std::shared_ptr<platform::ui::Label> subtitleLabel_;
    const std::shared_ptr<platform::ui::Control> expandControl_;
    const std::shared_ptr<platform::ui::ProgressView> progressBar_;
    const std::shared_ptr<ZelMultistateButton> playPauseToggleButton_;
};

} // namespace zel
