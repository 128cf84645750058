/*
 * Shows what the cast receiver is playing: a picture filling the element, with a title strip and a
 * play/pause toggle at the bottom, or a centred text when there is no media. `create` builds and
 * lays out the subviews once; after that `reloadView` reads the cast library's current state and
 * switches between the two looks by hiding and showing them. The toggle takes a separate path:
 * `setBinding` hands it to a player control binding, and `reloadView` decides only whether it is
 * visible. Nothing here watches the cast session, so the owner has to call `reloadView` for the
 * first look and after each change.
 */
#include "ZelChromeCastDialogViewControllerVideoElement.hpp"

#include "CastDialogLooks.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/ImagePicker.hpp"
#include "zel/platform/cast/MediaInformation.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

#include <utility>

namespace zel {

using namespace platform::ui;
namespace cast = platform::cast;

namespace {

/// The media the current cast session's receiver plays; none at the first missing link.
std::optional<cast::MediaInformation> currentMedia() {
    auto context = cast::CastContext::sharedInstance();
    auto session = context ? context->sessionManager().currentCastSession() : nullptr;
    auto client = session ? session->remoteMediaClient() : nullptr;
    // The chain above turns a missing context, session or client into null, so this one test
    // covers them all as well as a client that has no status yet.
    if (!client || !client->mediaStatus())
        return std::nullopt;
    return client->mediaStatus()->mediaInformation;
}

/// The receiver names its pictures; only web addresses are fetched.
std::optional<platform::Url> webImageUrl(const std::optional<cast::WebImage>& image) {
    // The result goes straight to the image loader, so a picture with any other kind of address is
    // treated just like no picture.
    if (!image || !image->url.isWebAddress())
        return std::nullopt;
    return image->url;
}

} // namespace

std::shared_ptr<ZelChromeCastDialogViewControllerVideoElement>
ZelChromeCastDialogViewControllerVideoElement::create(const Rect& frame) {
    auto element = View::make<ZelChromeCastDialogViewControllerVideoElement>(frame);
    element->setUp();
    return element;
}

ZelChromeCastDialogViewControllerVideoElement::ZelChromeCastDialogViewControllerVideoElement(
    const Rect& frame)
    : View(frame), titleLabel_(Label::create()), toggle_(ZelMultistateButton::create()),
      imageView_(ImageView::create()), titleBackground_(View::create()), noMedia_(Label::create()) {
}

void ZelChromeCastDialogViewControllerVideoElement::setUp() {
    setBackgroundColor(Color::black().withAlpha(0.8));
    titleBackground_->setBackgroundColor(Color::black().withAlpha(0.8));
    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 18));
    titleLabel_->setTextColor(Color::whiteColor());
    noMedia_->setFont(getRoboto("RobotoCondensed-Regular", 16));
    noMedia_->setTextColor(Color::whiteColor());
    noMedia_->setTextAlignment(TextAlignment::center);
    noMedia_->setText(localized("CHROMECAST_NO_MEDIA_SELECTED"));
    setupPlayPauseToggleButton();
    imageView_->setContentMode(ContentMode::scaleAspectFill);
    // The order is back to front: the picture lies at the bottom, the text and the title strip
    // come over it, and the title and the toggle come last so that the strip does not cover them.
    for (const auto& view : {ViewPtr(imageView_), ViewPtr(noMedia_), titleBackground_,
                             ViewPtr(titleLabel_), ViewPtr(toggle_)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    setupConstraints();
}

void ZelChromeCastDialogViewControllerVideoElement::setupPlayPauseToggleButton() {
    // The constraints make the toggle 20 by 24 points, so these insets leave 12 by 16 for the
    // image.
    toggle_->setContentEdgeInsets({4, 4, 4, 4});
    // One image for each state the toggle can show here; the template images take their colour
    // from the white tint set below.
    toggle_->setImageForMultiState(Image::namedTemplate("pause"),
                                   ZelMultistateButtonState::playing);
    toggle_->setImageForMultiState(Image::namedTemplate("play"), ZelMultistateButtonState::paused);
    toggle_->setImageForMultiState(Image::namedTemplate("replay"),
                                   ZelMultistateButtonState::videoEnded);
    toggle_->setTintColor(Color::whiteColor());
}

void ZelChromeCastDialogViewControllerVideoElement::setupConstraints() {
    // The title strip gets its height from the toggle: 12 points below it, 24 for the toggle and
    // 11 above make 47. Changing the toggle's height or bottom margin therefore resizes the strip
    // too. The title ends 16 points before the toggle, which is 12 + 20 + 16 = 48 from the
    // trailing edge; in a 320 point element it is 320 - 16 - 48 = 256 wide.
    LayoutConstraint::activate({
        imageView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        imageView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        imageView_->topAnchor().constraintEqualTo(topAnchor()),
        imageView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        noMedia_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        noMedia_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        noMedia_->topAnchor().constraintEqualTo(topAnchor()),
        noMedia_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        toggle_->widthAnchor().constraintEqualToConstant(20),
        toggle_->heightAnchor().constraintEqualToConstant(24),
        toggle_->trailingAnchor().constraintEqualTo(trailingAnchor(), -12),
        toggle_->bottomAnchor().constraintEqualTo(bottomAnchor(), -12),
        titleBackground_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        titleBackground_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        titleBackground_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        titleBackground_->topAnchor().constraintEqualTo(toggle_->topAnchor(), -11),
        titleLabel_->leadingAnchor().constraintEqualTo(leadingAnchor(), 16),
        titleLabel_->trailingAnchor().constraintEqualTo(toggle_->leadingAnchor(), -16),
        titleLabel_->bottomAnchor().constraintEqualTo(bottomAnchor(), -12),
    });
}

void ZelChromeCastDialogViewControllerVideoElement::setBinding(
    std::shared_ptr<ZelPlayerControlBinding> binding) {
    // The old binding is taken out first, so that it lets go of the toggle before the new one
    // takes it and the two never hold it together. Setting the same binding again unbinds and
    // rebinds the toggle, and null only unbinds it.
    auto previous = std::exchange(binding_, std::move(binding));
    if (previous)
        previous->unbind(std::vector<ViewPtr>{toggle_});
    if (binding_)
        binding_->bindPlayPauseToggle(toggle_);
}

void ZelChromeCastDialogViewControllerVideoElement::reloadView() {
    // One copy of the media serves the whole reload, so the title and the picture belong to the
    // same item.
    const auto media = currentMedia();
    if (!media) {
        if (imageView_->image())
            imageView_->setImage(nullptr);
        titleLabel_->setText(std::string());
        noMedia_->setHidden(false);
        // The strip and the toggle are hidden along with the title text, and the branch for
        // present media must undo each of these steps. The binding stays in place, so the toggle
        // needs no new `setBinding` when media comes back.
        titleBackground_->setHidden(true);
        toggle_->setHidden(true);
        return;
    }
    // Media without metadata is still media: an empty set stands in, the title falls back to empty
    // text and the toggle is shown.
    const auto metadata = media->metadata.value_or(cast::MediaMetadata());
    auto context = cast::CastContext::sharedInstance();
    auto picker = context ? context->imagePicker() : nullptr;
    std::optional<cast::WebImage> image;
    if (picker)
        image = picker->selectImage({cast::ImagePickerImageType::castDialog, 0, 0}, metadata);
    // The loader is called even when there is no usable address, so that it also hears of a change
    // from an item with a picture to one without.
    ImageLoader::shared()->load(imageView_, webImageUrl(image), {});
    noMedia_->setHidden(true);
    titleLabel_->setText(metadata.string(cast::MediaMetadata::titleKey).value_or(std::string()));
    titleBackground_->setHidden(false);
    toggle_->setHidden(false);
}

} // namespace zel
