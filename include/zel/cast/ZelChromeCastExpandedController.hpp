#pragma once

#include "zel/platform/ui/ViewController.hpp"

#include <memory>

namespace zel {

class ZelPlayerControlBinding;

/// Told when the viewer taps the expanded controller's close button.
class ZelChromeCastExpandedControllerDelegate {
public:
    virtual ~ZelChromeCastExpandedControllerDelegate() = default;
    virtual void closeButtonWasClicked() = 0;
};

/// An expanded controller the cast widget controller can show: a large card that the viewer
/// opens from the mini controller. Made with the type's `create()`; `binding` and `delegate`
/// mean what they mean for the mini controller.
class ZelChromeCastExpandedController : public platform::ui::ViewController {
public:
    virtual std::shared_ptr<ZelPlayerControlBinding> binding() const = 0;
    virtual void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding) = 0;
    virtual std::shared_ptr<ZelChromeCastExpandedControllerDelegate> delegate() const = 0;
    virtual void setDelegate(std::shared_ptr<ZelChromeCastExpandedControllerDelegate> delegate) = 0;

protected:
    ZelChromeCastExpandedController() = default;
};

} // namespace zel
