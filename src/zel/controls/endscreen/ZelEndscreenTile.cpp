/*
 * Builds a picture and a title once and switches between two complete constraint sets for them, of
 * which at most one is active. Creation prepares both sets but activates neither, so the tile has
 * no inner arrangement until its owner calls `activateConstraints()`. Content travels separately:
 * the owner sets `item` and then calls `compose()`, which leaves the constraints alone.
 */
#include "zel/controls/endscreen/ZelEndscreenTile.hpp"

#include "zel/ZelFonts.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

namespace zel {

using namespace platform::ui;

namespace {

constexpr double pictureRatio = 9.0 / 16.0;
constexpr double titleGap = 4;

} // namespace

ZelEndscreenTile::ZelEndscreenTile(const Rect& frame)
    : Control(frame), titleLabel_(Label::create()), imageView_(ImageView::create()) {
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setFont(getRoboto("RobotoCondensed-Regular", 16));
    // A long title wraps to three lines and may shrink from 16 to 12 pt, three quarters of the
    // size.
    titleLabel_->setNumberOfLines(3);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.75);
    addSubview(titleLabel_);
    addSubview(imageView_);
}

std::shared_ptr<ZelEndscreenTile> ZelEndscreenTile::create(const Rect& frame) {
    auto tile = View::make<ZelEndscreenTile>(frame);
    // Anchors hold views weakly: constraints can be made only once the tile has an owner.
    tile->composeConstraints();
    return tile;
}

void ZelEndscreenTile::composeConstraints() {
    imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& image = *imageView_;
    auto& title = *titleLabel_;

    // The picture's height follows the tile's width: 320 wide gives 180 high. The title's bottom
    // is only limited, so a short title keeps its own height.
    typeConstraints_[ZelEndscreenTileType::default_] = {
        image.leadingAnchor().constraintEqualTo(leadingAnchor()),
        image.topAnchor().constraintEqualTo(topAnchor()),
        image.trailingAnchor().constraintEqualTo(trailingAnchor()),
        image.heightAnchor().constraintEqualTo(widthAnchor(), pictureRatio),
        title.leadingAnchor().constraintEqualTo(leadingAnchor()),
        title.topAnchor().constraintEqualTo(image.bottomAnchor()),
        title.trailingAnchor().constraintEqualTo(trailingAnchor()),
        title.bottomAnchor().constraintLessThanOrEqualTo(bottomAnchor()),
    };

    // The title keeps its gap to the picture when it can, and never overlaps it.
    auto preferredGap = title.leadingAnchor().constraintEqualTo(image.trailingAnchor(), titleGap);
    preferredGap->setPriority(LayoutPriority::required - 1);
    // Here the picture's width follows the tile's height: 90 high gives 160 wide, and the title
    // gets the rest.
    typeConstraints_[ZelEndscreenTileType::thumb] = {
        image.leadingAnchor().constraintEqualTo(leadingAnchor()),
        image.topAnchor().constraintEqualTo(topAnchor()),
        image.widthAnchor().constraintEqualTo(heightAnchor(), 16.0 / 9.0),
        image.heightAnchor().constraintEqualTo(heightAnchor()),
        preferredGap,
        title.leadingAnchor().constraintGreaterThanOrEqualTo(image.trailingAnchor()),
        title.topAnchor().constraintEqualTo(topAnchor()),
        title.trailingAnchor().constraintEqualTo(trailingAnchor()),
        title.bottomAnchor().constraintLessThanOrEqualTo(bottomAnchor()),
    };
}

void ZelEndscreenTile::activateConstraints(ZelEndscreenTileType requested) {
    // The owner asks on every one of its layout passes; switching sets that are already in
    // place would ask for another pass, and the layout would never settle.
    if (activeType_ == requested)
        return;
    // `activeType_` starts empty, so even a first request for `default_` gets this far. Both sets
    // go off first because their rules for the picture's size contradict each other.
    LayoutConstraint::deactivate(typeConstraints_[ZelEndscreenTileType::default_]);
    LayoutConstraint::deactivate(typeConstraints_[ZelEndscreenTileType::thumb]);
    LayoutConstraint::activate(typeConstraints_[requested]);
    activeType_ = requested;
    // Laying out at once brings the title's frame up to date before the caller can ask for
    // `intrinsicContentSize()`, which reads it.
    setNeedsLayout();
    layoutIfNeeded();
}

// Measured from the last layout, not from the text: a title from 180 to 220 gives a height of 220.
Size ZelEndscreenTile::intrinsicContentSize() const {
    return {frame().width(), titleLabel_->frame().maxY()};
}

void ZelEndscreenTile::compose() {
    titleLabel_->setText(item ? item->title : std::nullopt);
    const std::string path = item && item->imagePath ? *item->imagePath : std::string();
    std::optional<platform::Url> url;
    if (!path.empty())
        url = platform::Url::parse(path);
    // Called without a URL too, when the item or its path is absent or empty, so that an earlier
    // item's picture does not stay.
    ImageLoader::shared()->load(imageView_, url);
}

} // namespace zel
