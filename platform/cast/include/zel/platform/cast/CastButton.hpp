#pragma once

#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/ui/Button.hpp"

#include <map>

namespace zel::platform::cast {

/// The cast library's cast button: it shows the image its owner set for the library's current
/// cast state and follows that state by itself. The library has no device dialog of its own:
/// a tap does what the owner adds to the button.
class CastButton : public ui::Button, private CastContextListener {
public:
    static std::shared_ptr<CastButton> create(const ui::Rect& frame = {});

    /// Null removes the state's image.
    void setImage(ui::ImagePtr image, CastState state);
    /// The state shown: no devices before the shared context is set up.
    CastState castState() const { return state_; }

    std::string typeName() const override { return "CastButton"; }

protected:
    friend class ui::View;
    explicit CastButton(const ui::Rect& frame) : Button(frame, ui::ButtonType::custom) {}
    /// For subclasses: follow the shared context from now on. `create` calls it.
    void startFollowingCastState();

private:
    void castContextDidChangeCastState(CastContext&, CastState state) override;
    void show(CastState state);

    std::map<CastState, ui::ImagePtr> images_;
    CastState state_ = CastState::noDevicesAvailable;
};

} // namespace zel::platform::cast
