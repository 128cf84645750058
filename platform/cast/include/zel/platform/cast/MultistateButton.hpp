#pragma once

#include "zel/platform/ui/Button.hpp"

#include <map>

namespace zel::platform::cast {

/// A button of the cast library's interface that shows one image per state of what it
/// controls (a mute toggle, a play/pause toggle); its controller sets the state.
class MultistateButton : public ui::Button {
public:
    enum State : int { none = 0, muteOff = 1, muteOn = 2, play = 3, pause = 4 };

    static std::shared_ptr<MultistateButton> create(const ui::Rect& frame = {});

    /// Null removes the state's image.
    void setImage(ui::ImagePtr image, State state);
    ui::ImagePtr imageForState(State state) const;
    State buttonState() const { return buttonState_; }
    void setButtonState(State state);

    std::string typeName() const override { return "MultistateButton"; }

protected:
    friend class ui::View;
    explicit MultistateButton(const ui::Rect& frame) : Button(frame, ui::ButtonType::custom) {}

private:
    std::map<State, ui::ImagePtr> images_;
    State buttonState_ = none;
};

} // namespace zel::platform::cast
