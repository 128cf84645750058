/*
 * Builds a collection cell that shows one cast device as a white icon and name over a white
 * separator. `create` constructs the cell and then calls `setUp`, which styles, adds and
 * constrains the subviews in one go and ends with the look for no device. From then on `setDevice`
 * is the one way here to change what the cell shows.
 */
#include "ZelChromeCastDialogViewDeviceCell.hpp"

#include "CastDialogLooks.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/platform/cast/Device.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<ZelChromeCastDialogViewDeviceCell> ZelChromeCastDialogViewDeviceCell::create() {
    auto cell = View::make<ZelChromeCastDialogViewDeviceCell>(Rect{});
    cell->setUp();
    return cell;
}

ZelChromeCastDialogViewDeviceCell::ZelChromeCastDialogViewDeviceCell(const Rect& frame)
    : CollectionViewCell(frame), icon_(ImageView::create()), name_(Label::create()),
      separator_(View::create()) {}

void ZelChromeCastDialogViewDeviceCell::setUp() {
    icon_->setTintColor(Color::whiteColor());
    name_->setTextColor(Color::whiteColor());
    name_->setFont(getRoboto("RobotoCondensed-Regular", 18));
    separator_->setBackgroundColor(Color::whiteColor());
    for (const auto& view : {ViewPtr(icon_), ViewPtr(name_), separator_}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    // The name begins 24 + 18 + 20 = 62 points in and ends 24 before the trailing edge, while the
    // separator is tied to the cell itself and spans its full width.
    LayoutConstraint::activate({
        icon_->leadingAnchor().constraintEqualTo(leadingAnchor(), 24),
        icon_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        icon_->widthAnchor().constraintEqualToConstant(18),
        icon_->heightAnchor().constraintEqualToConstant(18),
        name_->leadingAnchor().constraintEqualTo(icon_->trailingAnchor(), 20),
        name_->trailingAnchor().constraintEqualTo(trailingAnchor(), -24),
        name_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        separator_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        separator_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        separator_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        separator_->heightAnchor().constraintEqualToConstant(1),
    });
    setDevice(nullptr);
}

void ZelChromeCastDialogViewDeviceCell::setDevice(
    std::shared_ptr<const platform::cast::Device> device) {
    // The member is replaced first because the icon and the name are both read from it, so the
    // getter and the visible content agree once this returns.
    device_ = std::move(device);
    icon_->setImage(castDeviceIcon(device_));
    name_->setText(device_ && device_->friendlyName ? *device_->friendlyName : std::string());
}

} // namespace zel
