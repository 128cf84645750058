#pragma once

#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/cast/DeviceVolumeController.hpp"
#include "zel/platform/cast/MultistateButton.hpp"

#include <memory>

namespace zel {

/// The modal cast dialog's volume element: a mute button and a slider that the cast library's
/// device volume controller keeps in step with the receiver device, and that set its volume.
class ZelChromeCastDialogViewControllerVolumeElement : public platform::ui::View {
public:
    static std::shared_ptr<ZelChromeCastDialogViewControllerVolumeElement>
    create(const platform::ui::Rect& frame = {});

    const std::shared_ptr<platform::cast::DeviceVolumeController>& volumeController() const {
        return volumeController_;
    }
    const std::shared_ptr<platform::cast::MultistateButton>& muteButton() const {
        return muteButton_;
    }
    const std::shared_ptr<ZelSlider>& volumeSlider() const { return volumeSlider_; }

    std::string typeName() const override {
        return "ZelChromeCastDialogViewControllerVolumeElement";
    }

protected:
    friend class platform::ui::View;
    explicit ZelChromeCastDialogViewControllerVolumeElement(const platform::ui::Rect& frame);
    virtual void setupConstraints();
    virtual void setupMuteButton();
    virtual void setupVolumeSlider();

private:
    void setUp();

    const std::shared_ptr<platform::cast::DeviceVolumeController> volumeController_;
    const std::shared_ptr<platform::cast::MultistateButton> muteButton_;
    const std::shared_ptr<ZelSlider> volumeSlider_;
};

} // namespace zel
