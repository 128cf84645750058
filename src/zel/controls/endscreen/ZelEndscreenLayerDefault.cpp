/*
 * Runs the endscreen from configuration to choice. setConfig stops the old countdown, then fills
 * the next-video tile and the list from the related videos and the replay tile from the
 * configuration itself. A tap on the next tile, a tap in the list and the end of the countdown all
 * meet in processItemSelection, which stops the timer, tells the delegate and then asks for
 * dismissal; replaying takes its own path to the replay handler. Handlers may release or
 * reconfigure the layer while it is still running, so these paths work on copies and hold the
 * layer until they finish.
 */
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/controls/endscreen/EndscreenLabel.hpp"
#include "zel/controls/endscreen/ZelEndscreenTileCollectionViewCell.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zel {

using namespace platform::ui;

namespace {

/// The seconds left as a whole number, truncated toward zero and never below zero. Printed
/// from the double itself: a countdown of any size is shown without an integer conversion.
std::string wholeSeconds(double seconds) {
    // Room for the largest finite double, which prints as 309 digits with this format.
    char text[400];
    // 4.7 shows as "4", and -0.5 is raised to zero before printing.
    std::snprintf(text, sizeof text, "%.0f", std::trunc(std::max(seconds, 0.0)));
    return text;
}

std::shared_ptr<CollectionView> makeRelatedList() {
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->scrollDirection = ScrollDirection::horizontal;
    layout->minimumInteritemSpacing = ZelEndscreenLayerDefault::itemSpacing;
    layout->minimumLineSpacing = ZelEndscreenLayerDefault::itemSpacing;
    auto list = CollectionView::create({}, layout);
    list->showsHorizontalScrollIndicator = false;
    return list;
}

void styleHeading(Label& label, const Font& font) {
    label.setFont(font);
    label.setTextColor(Color::whiteColor());
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setContentScaleFactor(0.75);
}

} // namespace

// Only creates the parts. The countdown prefix is localised once here, so it does not pass through
// a configuration's message provider as the headings do.
ZelEndscreenLayerDefault::ZelEndscreenLayerDefault(const Rect& frame)
    : ZelPlayerControlLayerOverlay(frame), kNextItemText_(localized("PLAYER_MESSAGE_NEXT_ITEM_IN")),
      replayLabel_(EndscreenLabel::create()), nextLabel_(EndscreenLabel::create()),
      relatedLabel_(EndscreenLabel::create()), countdownLabel_(Label::create()),
      replayTile_(ZelEndscreenTile::create()), nextVideoTile_(ZelEndscreenTile::create()),
      relatedCollectionView_(makeRelatedList()), cancelButton_(Button::create()),
      replayButton_(Button::create()) {
    setBackgroundColor(Color::black());
}

std::shared_ptr<ZelEndscreenLayerDefault> ZelEndscreenLayerDefault::create(const Rect& frame) {
    auto layer = makeOverlay<ZelEndscreenLayerDefault>(frame);
    // Targets, the list's data source and the constraints need the layer to have an owner.
    layer->setUp();
    return layer;
}

// Ends the repeating timer together with the layer. Its callback holds only a weak pointer and
// does nothing once the layer is gone.
ZelEndscreenLayerDefault::~ZelEndscreenLayerDefault() {
    if (countdownTimer_)
        countdownTimer_->invalidate();
}

void ZelEndscreenLayerDefault::setUp() {
    auto self = std::static_pointer_cast<ZelEndscreenLayerDefault>(shared());
    // The closures below are stored in views and a layout that the layer itself owns; a strong
    // pointer in them would form a cycle and keep the layer alive for good.
    std::weak_ptr<ZelEndscreenLayerDefault> weak = self;

    relatedCollectionView_->registerCell(
        kCellIdentifier, [] { return ZelEndscreenTileCollectionViewCell::create(); });
    relatedCollectionView_->dataSource = self;
    relatedCollectionView_->delegate = self;
    relatedCollectionView_->setBackgroundColor(Color::clear());
    // The size is computed when the layout asks, not stored, so it follows the list's current
    // frame.
    relatedCollectionView_->collectionViewLayout()->sizeForItem =
        [weak](std::size_t) -> std::optional<Size> {
        if (auto layer = weak.lock())
            return layer->relatedItemSize();
        return std::nullopt;
    };

    const Font bold = getRoboto("RobotoCondensed-Bold", 14);
    for (const auto& heading : {replayLabel_, nextLabel_, relatedLabel_}) {
        styleHeading(*heading->textLabel(), bold);
        heading->separator()->setBackgroundColor(Color::lightGray());
    }
    styleHeading(*countdownLabel_, getRoboto("RobotoCondensed-Regular", 14));

    // Wraps a member function as a touch handler. Calling through the member pointer still
    // dispatches virtually, so a subclass's onTileClick is the one that runs.
    auto action = [weak](void (ZelEndscreenLayerDefault::*step)(Control&)) {
        return [weak, step](Control& sender, unsigned) {
            if (auto layer = weak.lock())
                ((*layer).*step)(sender);
        };
    };
    auto replayAction = [weak](Control&, unsigned) {
        if (auto layer = weak.lock())
            layer->replay();
    };
    replayTile_->addTarget(self, replayAction, touchUpInside);
    replayTile_->type = ZelEndscreenTileType::thumb;
    replayTile_->activateConstraints(ZelEndscreenTileType::thumb);
    nextVideoTile_->addTarget(self, action(&ZelEndscreenLayerDefault::onTileClick), touchUpInside);
    nextVideoTile_->type = ZelEndscreenTileType::thumb;
    nextVideoTile_->activateConstraints(ZelEndscreenTileType::thumb);

    cancelButton_->setTitleColor(Color::whiteColor());
    cancelButton_->setTitle(kCancelText_);
    cancelButton_->setBackgroundColor(Color::lightGray());
    cancelButton_->titleLabel()->setFont(getRoboto("RobotoCondensed-Bold", 12));
    cancelButton_->addTarget(
        self,
        [weak](Control&, unsigned) {
            if (auto layer = weak.lock())
                layer->onStopCountdown();
        },
        touchUpInside);

    replayButton_->addTarget(self, replayAction, touchUpInside);
    // As a template the image is drawn in the tint colour set below. If it is not found, the
    // button simply has no image.
    if (auto image = Image::named("replay"))
        replayButton_->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    replayButton_->setTintColor(Color::whiteColor());
    replayButton_->imageView()->setContentMode(ContentMode::scaleAspectFit);

    for (const ViewPtr& view :
         {ViewPtr(replayTile_), ViewPtr(nextVideoTile_), ViewPtr(replayLabel_), ViewPtr(nextLabel_),
          ViewPtr(countdownLabel_), ViewPtr(cancelButton_), ViewPtr(relatedLabel_),
          ViewPtr(relatedCollectionView_), ViewPtr(replayButton_)})
        addSubview(view);

    // Comes after the subviews are added, since constraints between views need a common ancestor.
    composeLayoutConstraints();
}

// The order matters: the button and text are reset and the old timer is stopped before
// composeEndscreen, which may hide them again or start a new countdown. Stopping afterwards would
// end the new one.
void ZelEndscreenLayerDefault::setConfig(const std::shared_ptr<ZelPlayerConfig>& config) {
    config_ = config;
    cancelButton_->setHidden(false);
    countdownLabel_->setText(std::nullopt);
    stopCountdown();
    // Leaves countdownTimer() null unless this configuration starts a countdown of its own.
    countdownTimer_.reset();
    composeEndscreen(config ? config->endscreen() : nullptr);
    composeConfig(config);
}

void ZelEndscreenLayerDefault::composeEndscreen(const std::shared_ptr<ZelEndscreen>& endscreen) {
    const bool hasRelated = endscreen && endscreen->related && !endscreen->related->empty();
    // The first related video becomes the next one. For ids 1, 2, 1, 3 the tile gets 1 and the
    // list below keeps 2 and 3.
    nextVideoTile_->item = hasRelated ? std::optional(endscreen->related->front()) : std::nullopt;
    nextVideoTile_->compose();

    // The next video is not offered twice: every repeat of its id leaves the list.
    if (endscreen && endscreen->related) {
        std::vector<ZelEndscreenItem> others;
        // With an empty related list the loop body never runs, so front() is not called on an
        // empty vector.
        for (const auto& item : *endscreen->related)
            if (item.id != endscreen->related->front().id)
                others.push_back(item);
        relatedItems_ = std::move(others);
    } else {
        relatedItems_.reset();
    }
    relatedCollectionView_->reloadData();

    // A countdown that could never end is no countdown.
    const bool counts = endscreen && std::isfinite(endscreen->countdown) &&
                        endscreen->countdown > 0 && endscreen->isCountdownEnabled &&
                        nextVideoTile_->item;
    if (counts) {
        // Shows the full time at once, because the first tick comes only after an interval.
        countdownLabel_->setText(kNextItemText_ + wholeSeconds(endscreen->countdown));
        setupTimer(endscreen->countdown);
    } else {
        cancelButton_->setHidden(true);
        countdownLabel_->setHidden(true);
    }
}

// Without a configuration it returns early, which is why the replay tile and the texts keep their
// content after reset.
void ZelEndscreenLayerDefault::composeConfig(const std::shared_ptr<ZelPlayerConfig>& config) {
    if (!config)
        return;
    // The replay tile reuses the related-video item type, filled from the configuration's own
    // data. Without metadata it carries the id alone.
    ZelEndscreenItem ended;
    ended.id = config->id();
    if (auto metaData = config->metaData()) {
        ended.title = metaData->title;
        ended.scheduled = metaData->date;
        ended.imagePath = metaData->image;
    }
    replayTile_->item = ended;
    replayTile_->compose();

    replayLabel_->textLabel()->setText(text(*config, kWatchAgainText_));
    nextLabel_->textLabel()->setText(text(*config, kNextText_));
    relatedLabel_->textLabel()->setText(text(*config, kRelatedText_));
    cancelButton_->setTitle(text(*config, kCancelText_));
}

std::string ZelEndscreenLayerDefault::text(const ZelPlayerConfig& config,
                                           const std::string& key) const {
    const auto provider = config.customMessageProvider();
    // The provider has precedence when there is one, and its answer goes through localized as
    // well.
    return localized(provider ? provider->injectCustomMessage(key) : localized(key));
}

// Replaces countdownTimer_ without invalidating the one before, so an earlier countdown must
// already be stopped, as setConfig does. The weak pointer lets the layer be released while the
// timer runs.
void ZelEndscreenLayerDefault::setupTimer(double countdown) {
    remaining_ = countdown;
    std::weak_ptr<ZelEndscreenLayerDefault> weak =
        std::static_pointer_cast<ZelEndscreenLayerDefault>(shared());
    countdownTimer_ = platform::Timer::scheduled(countdownInterval, true, [weak](platform::Timer&) {
        if (auto layer = weak.lock())
            layer->countdownTick();
    });
}

// Takes a fixed second off per tick. From 2.5 the label shows "1", then "0" at 0.5, and the third
// tick reaches -0.5 and chooses the next video.
void ZelEndscreenLayerDefault::countdownTick() {
    remaining_ -= 1.0;
    countdownLabel_->setText(kNextItemText_ + wholeSeconds(remaining_));
    // Zero or less: a countdown with a fraction never lands on zero exactly.
    if (remaining_ > 0)
        return;
    // The choice below can lead the owner to drop its last reference to the layer, and the lines
    // after it still use members.
    auto keep = shared();
    onTileClick(*nextVideoTile_);
    // Needed here too: if the configuration is gone, the click returns before it stops anything
    // and the timer would keep ticking.
    stopCountdown();
    cancelButton_->setHidden(true);
    countdownLabel_->setHidden(true);
}

// Does nothing without a timer. The timer object is kept, so a non-null countdownTimer() does not
// mean that a countdown is running.
void ZelEndscreenLayerDefault::stopCountdown() {
    if (countdownTimer_)
        countdownTimer_->invalidate();
}

void ZelEndscreenLayerDefault::onStopCountdown() {
    stopCountdown();
    cancelButton_->setHidden(true);
    countdownLabel_->setHidden(true);
}

void ZelEndscreenLayerDefault::replay() {
    // Stopped before the checks, so the countdown ends even when there is no handler to run.
    stopCountdown();
    auto config = config_.lock();
    if (!config || !config->endscreen() || !config->endscreen()->onReplay)
        return;
    // A copy: the handler takes this layer off the stack, and may replace itself.
    auto handler = config->endscreen()->onReplay;
    auto keep = shared();
    handler();
}

void ZelEndscreenLayerDefault::onTileClick(Control& sender) {
    // The sender must be a tile that has an item; any other control is ignored.
    auto* tile = dynamic_cast<ZelEndscreenTile*>(&sender);
    if (!tile || !tile->item)
        return;
    // A copy, because the delegate may give the layer a new configuration, which overwrites the
    // tile's item while the old one is still in use.
    const ZelEndscreenItem item = *tile->item;
    processItemSelection(item);
}

// The common end of every choice. The delegate is told before the dismissal, and onDismiss is read
// only afterwards, so a delegate that calls reset also cancels the dismissal.
void ZelEndscreenLayerDefault::processItemSelection(const ZelEndscreenItem& item) {
    auto config = config_.lock();
    if (!config)
        return;
    auto keep = shared();
    stopCountdown();
    if (auto endscreen = config->endscreen(); endscreen && endscreen->delegate) {
        auto delegate = endscreen->delegate;
        delegate->endscreenDidSelectItem(*endscreen, item);
    }
    if (onDismiss) {
        // Copied because the handler may call reset, which clears onDismiss and would destroy the
        // function while it is running.
        auto handler = onDismiss;
        handler(*this);
    }
}

void ZelEndscreenLayerDefault::reset() {
    // Cleared first, so nothing called from here on can still ask the owner for a dismissal.
    onDismiss = nullptr;
    setConfig(nullptr);
    relatedItems_.reset();
}

std::size_t ZelEndscreenLayerDefault::numberOfItems(CollectionView&) {
    return relatedItems_ ? relatedItems_->size() : 0;
}

CollectionViewCellPtr ZelEndscreenLayerDefault::cellForItem(CollectionView& view,
                                                            std::size_t item) {
    auto cell = view.dequeueReusableCell(kCellIdentifier, item);
    auto tileCell = std::dynamic_pointer_cast<ZelEndscreenTileCollectionViewCell>(cell);
    // A stale index or another kind of cell is returned as it came, since a cell has to be handed
    // back in either case.
    if (!tileCell || !relatedItems_ || item >= relatedItems_->size())
        return cell;
    tileCell->item = (*relatedItems_)[item];
    const auto& tile = tileCell->endscreenTile();
    tile->item = tileCell->item;
    tile->compose();
    // The arrangement is chosen for the size class at this moment, so cells already shown need a
    // reload when the class changes.
    tile->type = relatedTileType(currentSizeClass());
    tile->activateConstraints(tile->type);
    return cell;
}

void ZelEndscreenLayerDefault::didSelectItem(CollectionView&, std::size_t item) {
    if (!relatedItems_ || item >= relatedItems_->size())
        return;
    // Copied for the same reason as in onTileClick: a new configuration replaces relatedItems_ and
    // would leave a reference dangling.
    const ZelEndscreenItem chosen = (*relatedItems_)[item];
    processItemSelection(chosen);
}

// Gives unknown while the player supplies no size class, so callers need no null check.
ZelEndscreenLayerDefault::SmartType ZelEndscreenLayerDefault::currentSizeClass() const {
    auto sizeClass = playerSizeClass();
    return sizeClass ? sizeClass->smartType() : SmartType::unknown;
}

} // namespace zel
