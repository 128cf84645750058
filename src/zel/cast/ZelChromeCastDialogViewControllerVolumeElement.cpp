/*
 * Lays out a mute button and a volume slider side by side and connects both to a device volume
 * controller from the cast library. `setUp` prepares each control and hands it to the controller,
 * then adds both as subviews and constrains them. After that no code here moves the slider or
 * toggles the button; the element only owns the three objects and gives access to them.
 */
#include "ZelChromeCastDialogViewControllerVolumeElement.hpp"

#include "CastDialogLooks.hpp"
#include "zel/platform/ui/GraphicsContext.hpp"
#include "zel/platform/ui/ImageContext.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

namespace zel {

using namespace platform::ui;
using platform::cast::MultistateButton;

namespace {

/// A filled black circle `diameter` points across, at the screen's scale; none when no
/// drawing context can be made.
ImagePtr thumb(double diameter) {
    auto context = ImageContext::begin({diameter, diameter}, false, 0);
    if (!context)
        return nullptr;
    context->context().fillEllipse({0, 0, diameter, diameter}, Color::black());
    return context->makeImage();
}

// Falls back to an image of zero size, so the mute button is given an image object for each state
// even when the named one cannot be found.
ImagePtr imageOrEmpty(const char* name) {
    auto image = Image::namedTemplate(name);
    return image ? image : Image::make(Size{});
}

} // namespace

std::shared_ptr<ZelChromeCastDialogViewControllerVolumeElement>
ZelChromeCastDialogViewControllerVolumeElement::create(const Rect& frame) {
    auto element = View::make<ZelChromeCastDialogViewControllerVolumeElement>(frame);
    element->setUp();
    return element;
}

ZelChromeCastDialogViewControllerVolumeElement::ZelChromeCastDialogViewControllerVolumeElement(
    const Rect& frame)
    : View(frame), volumeController_(platform::cast::DeviceVolumeController::create()),
      muteButton_(MultistateButton::create()), volumeSlider_(ZelSlider::create()) {}

void ZelChromeCastDialogViewControllerVolumeElement::setUp() {
    // Both controls are styled and handed over before they join the view. The constraints come
    // last because they tie the controls to this element and to each other.
    setupMuteButton();
    setupVolumeSlider();
    for (const auto& view : {ViewPtr(muteButton_), ViewPtr(volumeSlider_)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    setupConstraints();
}

void ZelChromeCastDialogViewControllerVolumeElement::setupMuteButton() {
    muteButton_->setImage(imageOrEmpty("volume"), MultistateButton::muteOff);
    muteButton_->setImage(imageOrEmpty("volume-mute"), MultistateButton::muteOn);
    muteButton_->imageView()->setTintColor(Color::black());
    muteButton_->setTintColor(Color::black());
    volumeController_->setMuteToggleButton(muteButton_);
}

void ZelChromeCastDialogViewControllerVolumeElement::setupVolumeSlider() {
    // The thumb grows from 12 to 16 points while the slider is highlighted. The larger size equals
    // the slider's constrained height, so raise that height as well when enlarging the thumb.
    volumeSlider_->setThumbImage(thumb(12), controlNormal);
    volumeSlider_->setThumbImage(thumb(16), highlighted);
    volumeSlider_->minimumTrackTintColor = Color::lightGray();
    volumeSlider_->maximumTrackTintColor = Color::gray();
    volumeSlider_->trackRectHeight = 2;
    volumeController_->setVolumeSlider(volumeSlider_);
}

void ZelChromeCastDialogViewControllerVolumeElement::setupConstraints() {
    // The slider starts 24 + 24 + 16 = 64 points from the leading edge and ends 32 before the
    // trailing one, which leaves it 224 points in a 320 point element.
    LayoutConstraint::activate({
        muteButton_->widthAnchor().constraintEqualToConstant(24),
        muteButton_->heightAnchor().constraintEqualToConstant(24),
        muteButton_->leadingAnchor().constraintEqualTo(leadingAnchor(), 24),
        muteButton_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        volumeSlider_->leadingAnchor().constraintEqualTo(muteButton_->trailingAnchor(), 16),
        volumeSlider_->trailingAnchor().constraintEqualTo(trailingAnchor(), -32),
        volumeSlider_->heightAnchor().constraintEqualToConstant(16),
        volumeSlider_->centerYAnchor().constraintEqualTo(centerYAnchor()),
    });
}

} // namespace zel
