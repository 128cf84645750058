/*
 * Draws a colour that fades out from an edge or from the centre and keeps it as large as the view.
 * The direction picks one of two overridable set-up steps once, at creation; after that only
 * layoutSubviews() touches the gradient, with state_ telling the first pass from later ones.
 */
#include "ZelGradientView.hpp"

#include "ZelLayerResize.hpp"
#include "zel/platform/ui/Device.hpp"

namespace zel {

using namespace platform::ui;

// The 300 by 300 frame is provisional and gives the gradient a size until the first layout.
ZelGradientView::ZelGradientView()
    : View({0, 0, 300, 300}),
      resizeAnimationDuration(
          Device::current().userInterfaceIdiom() == UserInterfaceIdiom::phone ? 0.3 : 0.4),
      gradientLayer_(GradientView::create()) {}

void ZelGradientView::setUp(ZelGradientDirection direction, const Color& color) {
    setUserInteractionEnabled(false);
    if (direction == ZelGradientDirection::radial)
        setupRadialGradient(*gradientLayer_, color);
    else
        setupVerticalGradient(*gradientLayer_, direction, color);
    // A sublayer, not a view of the tree: it takes part in no constraint.
    addSubview(gradientLayer_);
}

// The start point carries the colour at 80 % opacity, the end point none. For the bottom direction
// the gradient runs from y = 1 up to y = 0.
void ZelGradientView::setupVerticalGradient(GradientView& gradient, ZelGradientDirection direction,
                                            const Color& color) {
    gradient.colors = {color.withAlpha(0.8), color.withAlpha(0.0)};
    bool fromTop = direction == ZelGradientDirection::top;
    gradient.startPoint = {0.5, fromTop ? 0.0 : 1.0};
    gradient.endPoint = {0.5, fromTop ? 1.0 : 0.0};
    gradient.setFrame(bounds());
    gradient.layer().setMasksToBounds(true);
}

// Weaker than the edge gradients, with 40 % opacity in the centre.
void ZelGradientView::setupRadialGradient(GradientView& gradient, const Color& color) {
    gradient.colors = {color.withAlpha(0.4), color.withAlpha(0.0)};
    gradient.setFrame(frame());
    gradient.type = GradientType::radial;
    gradient.startPoint = {0.5, 0.5};
    gradient.endPoint = {1, 1};
    gradient.layer().setMasksToBounds(true);
}

void ZelGradientView::layoutSubviews() {
    View::layoutSubviews();
    if (state_ == ZelGradientViewState::initializing) {
        // Suppresses animation for the rest of this block, so the jump from the provisional size
        // to the real one is not seen.
        WithoutViewAnimations plain;
        gradientLayer_->setFrame(bounds());
        state_ = ZelGradientViewState::laidOut;
        return;
    }
    resizeAndMove(gradientLayer_->layer(), bounds(), isAnimationEnabled, resizeAnimationDuration);
}

} // namespace zel
