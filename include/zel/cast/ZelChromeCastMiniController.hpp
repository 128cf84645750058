#pragma once

#include "zel/platform/ui/ViewController.hpp"

#include <memory>

namespace zel {

class ZelPlayerControlBinding;

/// Told when the viewer taps the mini controller.
class ZelChromeCastMiniControllerDelegate {
public:
    virtual ~ZelChromeCastMiniControllerDelegate() = default;
    virtual void miniControllerWasClicked() = 0;
};

/// A mini controller the cast widget controller can show: a bar at the bottom of the host's
/// screen while a cast plays. The widget controller makes it with the type's `create()`, sets
/// `binding` and then `delegate`, and places its view; on hiding it clears them again.
class ZelChromeCastMiniController : public platform::ui::ViewController {
public:
    /// The height in points the view takes; read at every show and hide.
    virtual float height() = 0;
    virtual std::shared_ptr<ZelPlayerControlBinding> binding() const = 0;
    /// Binds the controller's controls to `binding`; none unbinds them.
    virtual void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding) = 0;
    virtual std::shared_ptr<ZelChromeCastMiniControllerDelegate> delegate() const = 0;
    virtual void setDelegate(std::shared_ptr<ZelChromeCastMiniControllerDelegate> delegate) = 0;

protected:
    ZelChromeCastMiniController() = default;
};

} // namespace zel
