#pragma once

#include "zel/platform/cast/CastButton.hpp"

#include <functional>
#include <memory>

namespace zel {

namespace platform::rx {
class DisposeBag;
}

class ZelChromeCastDialogController;
class ZelMediaSessionControllerChromeCast;
class ZelPlayerControlBinding;

/// The cast button of the player's controls and of a host's screens: the cast library's button,
/// whose tap presents the modal cast dialog its owner chooses rather than a dialog of the
/// library.
///
/// Each tap makes a new dialog and equips it to work without a player: a control binding whose
/// target and signal source are a new cast playback channel, and a connection and a device
/// listener whose delegate is the dialog. The dialog is presented by the last controller of the
/// key window's presentation chain; while it is up, the shared cast rotation rule refuses
/// autorotation. However the dialog goes (it dismisses itself, or the platform takes it away),
/// the rule lets go, and the tap's cast channel is deactivated and released with the binding.
/// A tap with no key window or no root controller presents nothing and holds nothing.
///
/// A button without a dialog maker ignores its taps; the cast button binding of the controls
/// uses such buttons and shows its dialog in the player instead.
class ZelCastButton : public platform::cast::CastButton {
public:
    /// Makes the dialog a tap presents; empty for none.
    using DialogMaker = std::function<std::shared_ptr<ZelChromeCastDialogController>()>;

    /// The maker of a dialog type with a static `create()`.
    template <class T> static DialogMaker dialogType() {
        return [] { return T::create(); };
    }

    static std::shared_ptr<ZelCastButton> create(const platform::ui::Rect& frame);
    ~ZelCastButton() override;

    const DialogMaker& dialog() const { return dialog_; }
    /// Read at each tap.
    void setDialog(DialogMaker dialog) { dialog_ = std::move(dialog); }

    /// The tap (a touch-up-inside, by a finger or sent in code).
    virtual void presentDialog();

    std::string typeName() const override { return "ZelCastButton"; }

protected:
    friend class platform::ui::View;
    explicit ZelCastButton(const platform::ui::Rect& frame);

private:
    std::shared_ptr<ZelMediaSessionControllerChromeCast>
    setupBinding(ZelChromeCastDialogController& dialog);
    void
    setupDismissalObserver(const std::shared_ptr<ZelChromeCastDialogController>& dialog,
                           const std::shared_ptr<ZelMediaSessionControllerChromeCast>& channel);

    DialogMaker dialog_;
    // The observation of the presented dialog's going; replaced by an empty bag once it went.
    std::shared_ptr<platform::rx::DisposeBag> disposeBag_;
};

} // namespace zel
