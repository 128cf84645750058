#pragma once

#include <memory>

namespace zel {

namespace platform::ui {
class View;
}
class ZelSizeClass;

/// A layer of the player's stack: the view to stack, the player's size class, a reset.
/// Views that do not adopt it may be stacked too; they get no size class and no reset.
class ZelPlayerLayer {
public:
    virtual ~ZelPlayerLayer() = default;

    virtual std::shared_ptr<platform::ui::View> layerView() = 0;
    virtual std::shared_ptr<ZelSizeClass> playerSizeClass() const = 0;
    virtual void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) = 0;
    /// Back to the empty state; the layer manager's reset calls it before taking the layer away.
    virtual void reset() = 0;
};

} // namespace zel
