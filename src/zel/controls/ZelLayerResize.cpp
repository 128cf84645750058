/*
 * Gives a layer its final bounds and position at once and, when asked, adds an animation group
 * that shows the way there from the old values.
 */
#include "ZelLayerResize.hpp"

#include "zel/platform/ui/View.hpp"

namespace zel {

using namespace platform::ui;

WithoutViewAnimations::WithoutViewAnimations() : wereEnabled_(View::areAnimationsEnabled()) {
    View::setAnimationsEnabled(false);
}

// Restores the value found on entry instead of plain true, so an inner scope leaves animations off
// for the outer one.
WithoutViewAnimations::~WithoutViewAnimations() {
    View::setAnimationsEnabled(wereEnabled_);
}

// Position is taken as the centre: position (50, 40) with bounds 20 by 10 gives the frame (40, 35,
// 20, 10).
Rect layerFrame(const Layer& layer) {
    Rect bounds = layer.bounds();
    Point p = layer.position();
    return {p.x - bounds.width() / 2, p.y - bounds.height() / 2, bounds.width(), bounds.height()};
}

void resizeAndMove(Layer& layer, const Rect& frame, bool animated, double duration,
                   std::function<void()> completion) {
    // The completion is not called on this path.
    if (layerFrame(layer) == frame)
        return;
    // Read before the layer changes, since the animation starts from these values.
    Point oldPosition = layer.position();
    Rect oldBounds = layer.bounds();
    Point newPosition{frame.midX(), frame.midY()};
    Rect newBounds{oldBounds.origin, frame.size};
    {
        WithoutViewAnimations plain;
        layer.setBounds(newBounds);
        layer.setPosition(newPosition);
    }
    if (!animated) {
        if (completion)
            completion();
        return;
    }
    LayerAnimationGroup group;
    group.duration = duration;
    group.timing = LayerAnimationGroup::Timing::easeInEaseOut;
    group.positionFrom = oldPosition;
    group.positionTo = newPosition;
    group.boundsFrom = oldBounds;
    group.boundsTo = newBounds;
    group.completion = [completion = std::move(completion)](bool) {
        if (completion)
            completion();
    };
    layer.addAnimation(std::move(group), resizeAndMoveAnimationKey);
}

} // namespace zel
