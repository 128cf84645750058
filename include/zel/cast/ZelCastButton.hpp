#pragma once

#include "zel/platform/cast/CastButton.hpp"

#include <functional>
#include <memory>

namespace zel {

class ZelChromeCastDialogController;

/// The cast button of the player's controls and of a host's screens: the cast library's button,
/// whose tap opens the dialog its owner chooses rather than a dialog of the library.
class ZelCastButton : public platform::cast::CastButton {
public:
    /// Makes the dialog a tap presents; empty for none.
    using DialogMaker = std::function<std::shared_ptr<ZelChromeCastDialogController>()>;

    static std::shared_ptr<ZelCastButton> create(const platform::ui::Rect& frame);

    const DialogMaker& dialog() const { return dialog_; }
    /// Read at each tap.
    void setDialog(DialogMaker dialog) { dialog_ = std::move(dialog); }

    std::string typeName() const override { return "ZelCastButton"; }

protected:
    friend class platform::ui::View;
    explicit ZelCastButton(const platform::ui::Rect& frame) : CastButton(frame) {}

private:
    DialogMaker dialog_;
};

} // namespace zel
