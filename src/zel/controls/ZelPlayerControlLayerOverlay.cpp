/*
 * A half-transparent black layer with a close button in its top trailing corner, as a base for
 * other overlays. The constructor only creates the button; setupCloseButton styles, wires and
 * places it, and runs as a later step because it calls shared(). A tap goes through didClick,
 * which runs onDismiss and then reset().
 */
#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"

#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/Image.hpp"

namespace zel {

using namespace platform::ui;

ZelPlayerControlLayerOverlay::ZelPlayerControlLayerOverlay(const Rect& frame)
    : View(frame), sizeClass_(ZelSizeClass::create()), closeButton_(Button::create()) {
    setBackgroundColor(Color::black().withAlpha(0.5));
}

void ZelPlayerControlLayerOverlay::setupCloseButton() {
    closeButton_->setTintColor(Color::whiteColor());
    if (auto image = Image::named("close"))
        closeButton_->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    // Insets of 12 on both sides leave 16 by 16 of the 40 by 40 button for the image.
    closeButton_->setContentEdgeInsets({12, 12, 12, 12});
    // The overlay owns the button and the button owns the handler, so a strong capture here would
    // be a cycle that keeps the overlay alive.
    std::weak_ptr<ZelPlayerControlLayerOverlay> weak =
        std::static_pointer_cast<ZelPlayerControlLayerOverlay>(shared());
    closeButton_->addTarget(
        weak,
        [weak](Control& sender, unsigned) {
            if (auto self = weak.lock())
                self->didClick(sender);
        },
        touchUpInside);
    addSubview(closeButton_);

    auto guide = safeAreaLayoutGuide();
    closeButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    closeButton_->topAnchor().constraintEqualTo(guide->topAnchor(), 8)->setActive(true);
    closeButton_->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -8)->setActive(true);
    closeButton_->widthAnchor().constraintEqualToConstant(40)->setActive(true);
    closeButton_->heightAnchor().constraintEqualToConstant(40)->setActive(true);
}

void ZelPlayerControlLayerOverlay::didClick(Control& button) {
    if (&button != closeButton_.get())
        return;
    if (onDismiss) {
        // A copy: the owner may replace or drop the handler while it runs.
        auto handler = onDismiss;
        handler(*this);
    }
    // Runs with or without a handler, and only once the handler has returned.
    reset();
}

} // namespace zel
