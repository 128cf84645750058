#pragma once

#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/Layer.hpp"

#include <functional>

namespace zel {

/// The key the frame animation of `resizeAndMove` runs under.
inline constexpr const char* resizeAndMoveAnimationKey = "frame";

/// Moves and resizes a layer to `frame` (in its superlayer's coordinates). Nothing happens
/// when the layer already has that frame. Without animation the frame is set and the
/// completion runs. With animation the frame is set at once too, while the layer is shown
/// moving from where it was: position and bounds together, ease-in-ease-out over `duration`;
/// the completion runs when that ends.
void resizeAndMove(platform::ui::Layer& layer, const platform::ui::Rect& frame, bool animated,
                   double duration, std::function<void()> completion = {});

/// The layer's frame: its bounds' size around its position.
platform::ui::Rect layerFrame(const platform::ui::Layer& layer);

/// Sets view properties inside the scope without the implicit animation of an enclosing
/// animation block.
class WithoutViewAnimations {
public:
    WithoutViewAnimations();
    ~WithoutViewAnimations();
    WithoutViewAnimations(const WithoutViewAnimations&) = delete;
    WithoutViewAnimations& operator=(const WithoutViewAnimations&) = delete;

private:
    bool wereEnabled_;
};

} // namespace zel
