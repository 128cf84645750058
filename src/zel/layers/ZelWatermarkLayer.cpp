/*
 * Places a square watermark picture in a corner of an invisible 16:9 frame centred in the layer.
 * All the constraint sets are built once, at creation: one group for the picture's size, one for
 * its corner and one for the frame's size. Each layout pass and each new watermark then selects
 * one set per group from the size class, the watermark's position and the safe area. The last
 * selection is remembered, so an unchanged one costs nothing.
 */
#include "zel/layers/ZelWatermarkLayer.hpp"

#include "zel/platform/Url.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"

namespace zel {

using namespace platform::ui;
using SmartType = ZelSizeClass::SmartType;
using Position = ZelWatermark::Position;

namespace {

// The picture's side as a share of the frame's height, not of the layer's.
constexpr double pictureShare = 0.25;
// Both frames are 16:9: 0.9 of the width (0.50625 = 0.9 × 9 / 16) without a side inset,
// 0.9 of the height (1.6 = 0.9 × 16 / 9) with one.
constexpr double frameShare = 0.9;
constexpr double frameHeightPerWidth = 0.50625;
constexpr double frameWidthPerHeight = 1.6;

} // namespace

ZelWatermarkLayer::ZelWatermarkLayer(const Rect& frame)
    : View(frame), sizeClass_(ZelSizeClass::create()), watermarkImageView_(ImageView::create()),
      frameGuide_(LayoutGuide::create()) {
    watermarkImageView_->setContentMode(ContentMode::scaleAspectFit);
    addSubview(watermarkImageView_);
}

std::shared_ptr<ZelWatermarkLayer> ZelWatermarkLayer::create(const Rect& frame) {
    auto layer = View::make<ZelWatermarkLayer>(frame);
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    layer->composeLayoutConstraints();
    return layer;
}

// Called once, from create. Only the guide's centring is activated here; the other sets wait for
// activateConstraints.
void ZelWatermarkLayer::composeLayoutConstraints() {
    frameGuide_->identifier = "watermarkFrame";
    addLayoutGuide(frameGuide_);
    LayoutConstraint::activate({
        frameGuide_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        frameGuide_->centerYAnchor().constraintEqualTo(centerYAnchor()),
    });

    auto& picture = *watermarkImageView_;
    picture.setTranslatesAutoresizingMaskIntoConstraints(false);

    auto sizeSet = [&] {
        // The width follows the height, so the picture's box is square. In a 1600 × 900 layer
        // without a side inset the frame is 1440 × 810 and the picture 202.5 × 202.5.
        return Constraints{
            picture.heightAnchor().constraintEqualTo(frameGuide_->heightAnchor(), pictureShare),
            picture.widthAnchor().constraintEqualTo(picture.heightAnchor()),
        };
    };
    // Landscape and portrait have the same relations but separate sets, so one can be changed
    // without the other. The unknown type gets no entry.
    const auto landscape = sizeSet();
    for (auto type : {SmartType::regularLandscape, SmartType::smallLandscape,
                      SmartType::compactLandscape, SmartType::thumb})
        constraintsForSizeClassType_[type] = landscape;
    const auto portrait = sizeSet();
    for (auto type : {SmartType::compactPortrait, SmartType::regularPortrait})
        constraintsForSizeClassType_[type] = portrait;

    auto& frame = *frameGuide_;
    constraintsForPosition_[Position::topRight] = {
        picture.trailingAnchor().constraintEqualTo(frame.trailingAnchor()),
        picture.topAnchor().constraintEqualTo(frame.topAnchor())};
    constraintsForPosition_[Position::topLeft] = {
        picture.leadingAnchor().constraintEqualTo(frame.leadingAnchor()),
        picture.topAnchor().constraintEqualTo(frame.topAnchor())};
    constraintsForPosition_[Position::bottomRight] = {
        picture.trailingAnchor().constraintEqualTo(frame.trailingAnchor()),
        picture.bottomAnchor().constraintEqualTo(frame.bottomAnchor())};
    constraintsForPosition_[Position::bottomLeft] = {
        picture.leadingAnchor().constraintEqualTo(frame.leadingAnchor()),
        picture.bottomAnchor().constraintEqualTo(frame.bottomAnchor())};

    // Key 0 derives both sides of the frame from the layer's width, key 1 derives both from its
    // height. A layer 900 high with an inset gets a frame of 1440 × 810.
    constraintsForSafeArea_[0] = {
        frame.widthAnchor().constraintEqualTo(widthAnchor(), frameShare),
        frame.heightAnchor().constraintEqualTo(widthAnchor(), frameHeightPerWidth)};
    constraintsForSafeArea_[1] = {
        frame.heightAnchor().constraintEqualTo(heightAnchor(), frameShare),
        frame.widthAnchor().constraintEqualTo(heightAnchor(), frameWidthPerHeight)};
}

// Just stored: the next layout pass or setWatermark turns it into constraints.
void ZelWatermarkLayer::setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) {
    sizeClass_ = std::move(sizeClass);
}

void ZelWatermarkLayer::setWatermark(std::shared_ptr<ZelWatermark> watermark) {
    watermark_ = std::move(watermark);
    composeWatermark(watermark_);
    activateConstraints(currentSmartType(), currentPosition());
}

// Without a watermark or a path the loader is still called, with an empty URL.
void ZelWatermarkLayer::composeWatermark(const std::shared_ptr<ZelWatermark>& watermark) {
    std::optional<platform::Url> url;
    if (watermark && watermark->path)
        url = platform::Url::parse(*watermark->path);
    ImageLoader::shared()->load(watermarkImageView_, url);
}

void ZelWatermarkLayer::layoutSubviews() {
    // Chosen before the base class's layout, so that layout already works with the new set.
    activateConstraints(currentSmartType(), currentPosition());
    View::layoutSubviews();
}

// A null size class counts as unknown, which leaves the picture without size constraints.
SmartType ZelWatermarkLayer::currentSmartType() const {
    return sizeClass_ ? sizeClass_->smartType() : SmartType::unknown;
}

Position ZelWatermarkLayer::currentPosition() const {
    return watermark_ ? watermark_->position : Position::topRight;
}

void ZelWatermarkLayer::activateConstraints(SmartType sizeClass, Position position) {
    // A side inset shows as a safe area that starts right of the layer's left edge.
    const int frameKey = safeAreaLayoutGuide()->layoutFrame().minX() > 0 ? 1 : 0;
    const Selection selection{sizeClass == SmartType::unknown ? std::nullopt
                                                              : std::optional(sizeClass),
                              position, frameKey};
    // Re-activating the same sets would only ask for another layout pass.
    if (activeSelection_ == selection)
        return;
    // Recorded before the switch, so a further layout pass with the same inputs returns early
    // instead of asking for yet another.
    activeSelection_ = selection;

    // Everything goes off before the new sets go on. Left and right corner sets active together
    // would pin both sides of the picture to the frame, against its square shape.
    for (const auto& [key, set] : constraintsForSizeClassType_)
        LayoutConstraint::deactivate(set);
    for (const auto& [key, set] : constraintsForPosition_)
        LayoutConstraint::deactivate(set);
    for (const auto& [key, set] : constraintsForSafeArea_)
        LayoutConstraint::deactivate(set);

    Constraints active;
    // Finds nothing for the unknown type, which is allowed; corner and frame are still set.
    if (auto found = constraintsForSizeClassType_.find(sizeClass);
        found != constraintsForSizeClassType_.end())
        active.insert(active.end(), found->second.begin(), found->second.end());
    // at() throws for a missing key, so a new position needs its own set in
    // composeLayoutConstraints.
    const auto& place = constraintsForPosition_.at(position);
    active.insert(active.end(), place.begin(), place.end());
    const auto& size = constraintsForSafeArea_.at(frameKey);
    active.insert(active.end(), size.begin(), size.end());
    LayoutConstraint::activate(active);
}

} // namespace zel
