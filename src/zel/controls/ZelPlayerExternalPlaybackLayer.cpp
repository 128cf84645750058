/*
 * Builds a black view with a logo above a caption and rewrites the caption when the output channel
 * changes. `create` runs the steps in a fixed order: the stack, the logo in it, the label's style,
 * then the text, which also puts the label into the stack, and finally the constraints. The device
 * name is looked up whenever the text is composed, so a device that changes under the same channel
 * shows only after another call of `setType` or `composeLabelText`.
 */
#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

namespace zel {

using namespace platform::ui;

namespace {

bool isPad() {
    return Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad;
}

std::string deviceName(ZelMediaSessionOutputChannel type) {
    // Every channel other than AirPlay takes its name from the cast connection; no connection or
    // no friendly name gives an empty string.
    if (type != ZelMediaSessionOutputChannel::airPlay) {
        auto connection = ZelChromeCastConnection::make();
        return connection ? connection->friendlyName().value_or("") : std::string();
    }
    const auto route = platform::av::AudioSession::shared()->currentRoute();
    // `front()` on an empty list is undefined, hence the check first.
    return route.outputs.empty() ? std::string() : route.outputs.front().portName;
}

// Attributed ranges count code points, not bytes.
std::size_t codePoints(const std::string& text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are not counted: "é" is C3 A9, where
    // C3 counts and A9 does not, giving 1.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

ZelPlayerExternalPlaybackLayer::ZelPlayerExternalPlaybackLayer(const Rect& frame)
    : View(frame), sizeClass_(ZelSizeClass::create()), contentStackView_(StackView::create()),
      externalLogo_(ImageView::create()), externalLabel_(Label::create()) {
    setBackgroundColor(Color::black());
}

std::shared_ptr<ZelPlayerExternalPlaybackLayer> ZelPlayerExternalPlaybackLayer::create() {
    auto layer = View::make<ZelPlayerExternalPlaybackLayer>(Rect{});
    layer->setupContentStackView();
    layer->setupExternalLogo();
    layer->setupExternalLabel();
    layer->composeLabelText();
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    layer->setupConstraints();
    return layer;
}

void ZelPlayerExternalPlaybackLayer::setupContentStackView() {
    contentStackView_->setAxis(LayoutAxis::vertical);
    contentStackView_->setSpacing(isPad() ? 16 : 12);
    contentStackView_->setAlignment(StackAlignment::center);
    addSubview(contentStackView_);
}

void ZelPlayerExternalPlaybackLayer::setupExternalLogo() {
    externalLogo_->setTintColor(Color::whiteColor());
    // Template mode draws the icon in the tint set above instead of its own colours. If the image
    // is not found, the logo view stays empty but keeps its place.
    if (auto image = Image::named("icon_cast_large"))
        externalLogo_->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    externalLogo_->setContentMode(ContentMode::scaleAspectFit);
    contentStackView_->addArrangedSubview(externalLogo_);
}

void ZelPlayerExternalPlaybackLayer::setupExternalLabel() {
    auto& label = *externalLabel_;
    label.setTextAlignment(TextAlignment::center);
    label.setNumberOfLines(2);
    label.setTextColor(Color::whiteColor());
    label.setAdjustsFontSizeToFitWidth(true);
    // Long device names shrink before they are cut: 14 points can go down to 6.3, and 18 points to
    // 8.1.
    label.setMinimumScaleFactor(0.45);
    label.setClipsToBounds(true);
}

void ZelPlayerExternalPlaybackLayer::setupConstraints() {
    // Constraints derived from the autoresizing mask would conflict with those below.
    contentStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    externalLogo_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // In a layer 500 points high the logo is a square of 140 and the stack at most 300, which
    // leaves up to 160 for the spacing and the label.
    LayoutConstraint::activate({
        contentStackView_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        contentStackView_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        contentStackView_->widthAnchor().constraintEqualTo(widthAnchor(), 0.75),
        contentStackView_->heightAnchor().constraintLessThanOrEqualTo(heightAnchor(), 0.6),
        externalLogo_->heightAnchor().constraintEqualTo(heightAnchor(), 0.28),
        externalLogo_->widthAnchor().constraintEqualTo(externalLogo_->heightAnchor()),
    });
}

void ZelPlayerExternalPlaybackLayer::setType(ZelMediaSessionOutputChannel type) {
    // Stored first, because `composeLabelText` reads the field to choose the device.
    type_ = type;
    composeLabelText();
}

void ZelPlayerExternalPlaybackLayer::composeLabelText() {
    const auto title = localized("EXTERNAL_PLAYBACK_CASTS_TO");
    const auto name = deviceName(type_);
    AttributedString text(title + " " + name);
    text.paragraph = ParagraphStyle{4, TextAlignment::center, LineBreakMode::byTruncatingTail};
    const double size = isPad() ? 18 : 14;
    const auto titleLength = codePoints(title);
    // With a title of 10 code points and a name of 5, the regular font covers 0 to 9 and the bold
    // one 11 to 15; the blank at 10 gets neither. An empty name gives a bold range of length 0 at
    // the end of the text.
    text.addFont(getRoboto("RobotoCondensed-Regular", size), 0, titleLength);
    text.addFont(getRoboto("RobotoCondensed-Bold", size), titleLength + 1, codePoints(name));
    externalLabel_->setAttributedText(std::move(text));
    // Always below the icon.
    contentStackView_->removeArrangedSubview(externalLabel_.get());
    // Removing and appending again keeps a single entry at the end of the stack, however often the
    // text is composed.
    contentStackView_->addArrangedSubview(externalLabel_);
}

} // namespace zel
