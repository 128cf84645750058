#pragma once

#include "zel/platform/ui/CollectionViewCell.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>

namespace zel::platform::cast {
struct Device;
}

namespace zel {

/// One device of the in-player cast dialog: its icon by type and its name, white on the dark
/// veil, over a full-width separator.
class ZelChromeCastDialogViewDeviceCell : public platform::ui::CollectionViewCell {
public:
    static std::shared_ptr<ZelChromeCastDialogViewDeviceCell> create();

    const std::shared_ptr<const platform::cast::Device>& device() const { return device_; }
    /// Shows the device's icon and name (the generic icon and no name for none).
    void setDevice(std::shared_ptr<const platform::cast::Device> device);

    const std::shared_ptr<platform::ui::ImageView>& deviceIconView() const { return icon_; }
    const std::shared_ptr<platform::ui::Label>& deviceNameLabel() const { return name_; }
    const std::shared_ptr<platform::ui::View>& separatorView() const { return separator_; }

    std::string typeName() const override { return "ZelChromeCastDialogViewDeviceCell"; }

protected:
    friend class platform::ui::View;
    explicit ZelChromeCastDialogViewDeviceCell(const platform::ui::Rect& frame);

private:
    void setUp();

    std::shared_ptr<const platform::cast::Device> device_;
    std::shared_ptr<platform::ui::ImageView> icon_;
    std::shared_ptr<platform::ui::Label> name_;
    std::shared_ptr<platform::ui::View> separator_;
};

} // namespace zel
