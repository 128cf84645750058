#pragma once

#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>

namespace zel {

class ZelPlayerControlBinding;

/// The modal cast dialog's now-casting element: the picture and title of what the receiver
/// plays with a play/pause toggle, or a "no media" text when it plays nothing. It reads the
/// cast library's state itself; only the toggle is the binding's.
class ZelChromeCastDialogViewControllerVideoElement : public platform::ui::View {
public:
    static std::shared_ptr<ZelChromeCastDialogViewControllerVideoElement>
    create(const platform::ui::Rect& frame = {});

    const std::shared_ptr<ZelPlayerControlBinding>& binding() const { return binding_; }
    /// Unbinds the toggle from the old binding and binds it to the new one as its play/pause
    /// toggle.
    virtual void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding);
    /// Shows the media of the current cast session, or the "no media" look without one.
    virtual void reloadView();

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const { return toggle_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::View>& titleBackground() const { return titleBackground_; }
    const std::shared_ptr<platform::ui::Label>& noMediaSelectedLabel() const { return noMedia_; }

    std::string typeName() const override {
        return "ZelChromeCastDialogViewControllerVideoElement";
    }

protected:
    friend class platform::ui::View;
    explicit ZelChromeCastDialogViewControllerVideoElement(const platform::ui::Rect& frame);
    virtual void setupConstraints();
    virtual void setupPlayPauseToggleButton();

private:
    void setUp();

    std::shared_ptr<ZelPlayerControlBinding> binding_;
    const std::shared_ptr<platform::ui::Label> titleLabel_;
    const std::shared_ptr<ZelMultistateButton> toggle_;
    const std::shared_ptr<platform::ui::ImageView> imageView_;
    const std::shared_ptr<platform::ui::View> titleBackground_;
    const std::shared_ptr<platform::ui::Label> noMedia_;
};

} // namespace zel
