/*
 * Lays a close button over a player and runs the given action when it is tapped. create builds the
 * layer, connects the button to dismissButtonClicked and pins it to the safe area; hitTest turns
 * away touches outside the button. The first click uses up the action and disconnects the button.
 */
#include "zel/layers/ZelDismissLayer.hpp"

#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/Image.hpp"

namespace zel {

using namespace platform::ui;

ZelDismissLayer::ZelDismissLayer(std::function<void()> onDismiss)
    : View(Rect{0, 0, 1, 1}), dismissButton_(Button::create()), dismissBlock_(std::move(onDismiss)),
      sizeClass_(ZelSizeClass::create()) {
    dismissButton_->setTintColor(Color::whiteColor());
    // The button measures 40 by 40, so insets of 12 leave 40 - 24 = 16 for the icon.
    dismissButton_->imageEdgeInsets = {12, 12, 12, 12};
    if (auto image = Image::named("close"))
        dismissButton_->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    addSubview(dismissButton_);
}

std::shared_ptr<ZelDismissLayer> ZelDismissLayer::create(std::function<void()> onDismiss) {
    auto layer = View::make<ZelDismissLayer>(std::move(onDismiss));
    std::weak_ptr<ZelDismissLayer> weak = layer;
    // Connected here and not in the constructor, because a weak pointer to the layer exists only
    // once it is made.
    layer->actionId_ = layer->dismissButton_->addTarget(
        weak,
        [weak](Control&, unsigned) {
            if (auto self = weak.lock())
                self->dismissButtonClicked();
        },
        touchUpInside);
    layer->setupConstraints();
    return layer;
}

void ZelDismissLayer::setupConstraints() {
    auto guide = safeAreaLayoutGuide();
    dismissButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        dismissButton_->topAnchor().constraintEqualTo(guide->topAnchor(), 8),
        dismissButton_->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -8),
        dismissButton_->widthAnchor().constraintEqualToConstant(40),
        dismissButton_->heightAnchor().constraintEqualToConstant(40),
    });
}

std::shared_ptr<View> ZelDismissLayer::hitTest(Point point) {
    // Null means this layer does not claim the touch.
    if (!dismissButton_->frame().contains(point))
        return nullptr;
    return View::hitTest(point);
}

void ZelDismissLayer::dismissButtonClicked() {
    // Moved out first: the action may release the player that owns this layer.
    auto block = std::move(dismissBlock_);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly.
    dismissBlock_ = nullptr;
    dismissButton_->removeAction(actionId_);
    if (block)
        block();
}

} // namespace zel
