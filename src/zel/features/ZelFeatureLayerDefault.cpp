/*
 * Builds a dark notice from a title, a thin rule and a message of at most two lines. The
 * constructor creates, styles and fills the views, create then adds the constraints, and reset
 * blanks the texts. Within this class only the constructor fills them, so a layer that has been
 * reset stays blank.
 */
#include "zel/features/ZelFeatureLayerDefault.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/layers/MessageStackLayout.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"

namespace zel {

using namespace platform::ui;

namespace {

constexpr double stackSpacing = 6;
constexpr double spacingAfterTitle = 4;
constexpr double spacingAfterSeparator = 10;

} // namespace

ZelFeatureLayerDefault::ZelFeatureLayerDefault(const Rect& frame)
    : ZelPlayerControlLayerOverlay(frame), contentStackView_(StackView::create()),
      titleLabel_(Label::create()), separatorView_(View::create()),
      descriptionLabel_(Label::create()) {
    setBackgroundColor(Color::black().withAlpha(0.9));
    addSubview(contentStackView_);

    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 20));
    descriptionLabel_->setFont(getRoboto("RobotoCondensed-Regular", 14));
    descriptionLabel_->setNumberOfLines(2);
    // The message may shrink to 0.7 of its 14 pt font, about 9.8 pt, to fit its two lines.
    descriptionLabel_->setAdjustsFontSizeToFitWidth(true);
    descriptionLabel_->setMinimumScaleFactor(0.7);
    separatorView_->setBackgroundColor(Color::whiteColor().withAlpha(0.8));
    titleLabel_->setTextColor(Color::whiteColor());
    descriptionLabel_->setTextColor(Color::whiteColor());

    // The order of these calls is the order on screen, from top to bottom.
    contentStackView_->addArrangedSubview(titleLabel_);
    contentStackView_->addArrangedSubview(separatorView_);
    contentStackView_->addArrangedSubview(descriptionLabel_);

    titleLabel_->setText(localized("Zel_INFO_TITLE"));
    descriptionLabel_->setText(localized("PLAYER_MESSAGE_FEATURE_ACCESS_DENIED"));
}

std::shared_ptr<ZelFeatureLayerDefault> ZelFeatureLayerDefault::create(const Rect& frame) {
    auto layer = makeOverlay<ZelFeatureLayerDefault>(frame);
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    layer->setupLayout();
    return layer;
}

void ZelFeatureLayerDefault::setupLayout() {
    // Three views have two gaps, and both are custom: 4 below the title and 10 below the rule. The
    // general 6 would apply to a view added after the message.
    layoutMessageStack(*this, *contentStackView_, *titleLabel_, *separatorView_,
                       {stackSpacing, spacingAfterTitle, spacingAfterSeparator});
}

void ZelFeatureLayerDefault::reset() {
    ZelPlayerControlLayerOverlay::reset();
    titleLabel_->setText(std::nullopt);
    descriptionLabel_->setText(std::nullopt);
}

} // namespace zel
