#include "zel/controls/ZelPlayerExternalPlaybackLayer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/Label.hpp"

namespace zel {

using namespace platform::ui;

namespace {

constexpr double labelWidthShare = 0.75;

std::string deviceName(ZelMediaSessionOutputChannel type) {
    if (type != ZelMediaSessionOutputChannel::airPlay)
        return {};
    const auto route = platform::av::AudioSession::shared()->currentRoute();
    return route.outputs.empty() ? std::string() : route.outputs.front().portName;
}

} // namespace

ZelPlayerExternalPlaybackLayer::ZelPlayerExternalPlaybackLayer(const Rect& frame)
    : View(frame), sizeClass_(ZelSizeClass::create()), externalLabel_(Label::create()) {
    setBackgroundColor(Color::black());
}

std::shared_ptr<ZelPlayerExternalPlaybackLayer> ZelPlayerExternalPlaybackLayer::create() {
    auto layer = View::make<ZelPlayerExternalPlaybackLayer>(Rect{});
    layer->setupExternalLabel();
    layer->composeLabelText();
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    layer->setupConstraints();
    return layer;
}

void ZelPlayerExternalPlaybackLayer::setupExternalLabel() {
    auto& label = *externalLabel_;
    label.setTextAlignment(TextAlignment::center);
    label.setNumberOfLines(2);
    label.setTextColor(Color::whiteColor());
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.45);
    addSubview(externalLabel_);
}

void ZelPlayerExternalPlaybackLayer::setupConstraints() {
    externalLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        externalLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        externalLabel_->centerYAnchor().constraintEqualTo(centerYAnchor()),
        externalLabel_->widthAnchor().constraintEqualTo(widthAnchor(), labelWidthShare),
    });
}

void ZelPlayerExternalPlaybackLayer::setType(ZelMediaSessionOutputChannel type) {
    type_ = type;
    composeLabelText();
}

void ZelPlayerExternalPlaybackLayer::composeLabelText() {
    externalLabel_->setText(localized("EXTERNAL_PLAYBACK_CASTS_TO") + " " + deviceName(type_));
}

} // namespace zel
