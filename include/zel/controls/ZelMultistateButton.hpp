#pragma once

#include "zel/platform/ui/Button.hpp"

#include <map>
#include <memory>

namespace zel {

/// The logical states a player button shows an image for. `default_` (`default` is a keyword)
/// is every button's first state.
enum class ZelMultistateButtonState {
    playing,
    paused,
    videoEnded,
    fullscreen,
    inline_,
    muted,
    unmuted,
    default_
};

/// A button that keeps an image per logical state and shows the one of its current state, for
/// the normal control state only. The state changes only when its owner writes it (the binding
/// does, from the playback); a tap does not change it. Title, tint, insets and size are left
/// to the owner.
class ZelMultistateButton : public platform::ui::Button {
public:
    static std::shared_ptr<ZelMultistateButton>
    create(const platform::ui::Rect& frame = {},
           platform::ui::ButtonType type = platform::ui::ButtonType::custom);

    using ImagesForStates = std::map<ZelMultistateButtonState, platform::ui::ImagePtr>;
    const ImagesForStates& imagesForStates() const { return imagesForStates_; }
    /// Replaces the whole table; what is shown changes at the next change of state.
    void setImagesForStates(ImagesForStates images) { imagesForStates_ = std::move(images); }

    ZelMultistateButtonState multiState() const { return multiState_; }
    /// A different state shows its stored image (none when it has none); the same state
    /// re-applies nothing.
    void setMultiState(ZelMultistateButtonState state);

    /// Stores the image of `state` (no image removes the entry) and, when `state` is the
    /// current one, shows it at once.
    void setImageForMultiState(platform::ui::ImagePtr image, ZelMultistateButtonState state);

    std::string typeName() const override { return "ZelMultistateButton"; }

protected:
    friend class platform::ui::View;
    ZelMultistateButton(const platform::ui::Rect& frame, platform::ui::ButtonType type)
        : Button(frame, type) {}

private:
    ImagesForStates imagesForStates_;
    ZelMultistateButtonState multiState_ = ZelMultistateButtonState::default_;
};

} // namespace zel
