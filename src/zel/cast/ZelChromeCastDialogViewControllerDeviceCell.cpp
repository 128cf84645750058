/*
 * Builds a collection cell that shows one cast device as an icon and a name in black, with a light
 * grey separator below. `create` makes the view and then runs `setUp`, which styles the subviews,
 * adds them, lays them out and finally applies "no device", so a new cell already looks as it does
 * after `setDevice(nullptr)`. Later `setDevice` calls change only the held device, the image and
 * the text.
 */
#include "ZelChromeCastDialogViewControllerDeviceCell.hpp"

#include "CastDialogLooks.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/platform/cast/Device.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<ZelChromeCastDialogViewControllerDeviceCell>
ZelChromeCastDialogViewControllerDeviceCell::create() {
    auto cell = View::make<ZelChromeCastDialogViewControllerDeviceCell>(Rect{});
    cell->setUp();
    return cell;
}

ZelChromeCastDialogViewControllerDeviceCell::ZelChromeCastDialogViewControllerDeviceCell(
    const Rect& frame)
    : CollectionViewCell(frame), icon_(ImageView::create()), name_(Label::create()),
      separator_(View::create()) {}

void ZelChromeCastDialogViewControllerDeviceCell::setUp() {
    icon_->setTintColor(Color::black());
    name_->setTextColor(Color::black());
    name_->setFont(getRoboto("RobotoCondensed-Regular", 16));
    separator_->setBackgroundColor(Color::lightGray());
    for (const auto& view : {ViewPtr(icon_), ViewPtr(name_), separator_}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    setupConstraints();
    setDevice(nullptr);
}

void ZelChromeCastDialogViewControllerDeviceCell::setupConstraints() {
    // The name starts 24 + 18 + 20 = 62 points from the leading edge and stops 24 before the
    // trailing one, so a 320 point cell gives it 234. The separator starts level with the name but
    // runs to the trailing edge.
    LayoutConstraint::activate({
        icon_->widthAnchor().constraintEqualToConstant(18),
        icon_->heightAnchor().constraintEqualToConstant(18),
        icon_->leadingAnchor().constraintEqualTo(leadingAnchor(), 24),
        icon_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        name_->leadingAnchor().constraintEqualTo(icon_->trailingAnchor(), 20),
        name_->trailingAnchor().constraintEqualTo(trailingAnchor(), -24),
        name_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        separator_->leadingAnchor().constraintEqualTo(name_->leadingAnchor()),
        separator_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        separator_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        separator_->heightAnchor().constraintEqualToConstant(1),
    });
}

void ZelChromeCastDialogViewControllerDeviceCell::setDevice(
    std::shared_ptr<const platform::cast::Device> device) {
    device_ = std::move(device);
    icon_->setImage(castDeviceIcon(device_));
    // A missing device and a device without a name both give empty text, which also clears the
    // name of the device shown before.
    name_->setText(device_ && device_->friendlyName ? *device_->friendlyName : std::string());
}

} // namespace zel
