// The endscreen's arrangements by size class: one constraint set per class, built once, and
// the views each class shows.
#include "zel/controls/endscreen/EndscreenLabel.hpp"
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/LayoutGuide.hpp"

#include <set>

namespace zel {

using namespace platform::ui;

namespace {

constexpr double maxContentWidth = 720;
constexpr double contentHeight = 400;
// One step below required, so an equality carrying it yields to a required limit instead of
// conflicting with it: in a safe area 1000 pt wide the equal-width rule asks for 1000, the limit
// wins, and the content settles at 720.
constexpr int almostRequired = LayoutPriority::required - 1;

LayoutConstraintPtr withPriority(LayoutConstraintPtr constraint, int priority) {
    constraint->setPriority(priority);
    return constraint;
}

void append(std::vector<LayoutConstraintPtr>& to, const std::vector<LayoutConstraintPtr>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// Only builds the sets and activates none; `layoutSubviews()` picks one from the map by size
// class. The tiles, labels, buttons and list must exist beforehand, since they are dereferenced
// below.
void ZelEndscreenLayerDefault::composeLayoutConstraints() {
    // Left on, the autoresizing mask would turn each view's frame into constraints of its own,
    // which would conflict with the sets below.
    for (const ViewPtr& view :
         {ViewPtr(replayTile_), ViewPtr(nextVideoTile_), ViewPtr(replayLabel_), ViewPtr(nextLabel_),
          ViewPtr(relatedLabel_), ViewPtr(relatedCollectionView_), ViewPtr(cancelButton_),
          ViewPtr(countdownLabel_), ViewPtr(replayButton_)})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto safe = safeAreaLayoutGuide();
    // Layout guides take part in constraints but draw nothing. They join the layer first, since an
    // active constraint needs its items in one view tree. The two column guides serve the
    // landscape sets alone.
    leftColumn_ = LayoutGuide::create();
    rightColumn_ = LayoutGuide::create();
    content_ = LayoutGuide::create();
    addLayoutGuide(leftColumn_);
    addLayoutGuide(rightColumn_);
    addLayoutGuide(content_);

    auto& content = *content_;
    auto& left = *leftColumn_;
    auto& right = *rightColumn_;
    auto& replayTile = *replayTile_;
    auto& nextTile = *nextVideoTile_;
    auto& replayLabel = *replayLabel_;
    auto& nextLabel = *nextLabel_;
    auto& relatedLabel = *relatedLabel_;
    auto& related = *relatedCollectionView_;
    auto& cancel = *cancelButton_;
    auto& countdown = *countdownLabel_;
    auto& replayButton = *replayButton_;

    // As wide as the safe area up to 720 pt, 400 pt high or less, centred in it.
    auto contentBlock = [&] {
        // Each call makes new constraints, so the four sets have none in common. The limits on
        // width, top and bottom are required and the wished size is not: a safe area of 800 by 360
        // gives a block of 720 by 360.
        return std::vector<LayoutConstraintPtr>{
            content.centerYAnchor().constraintEqualTo(safe->centerYAnchor()),
            content.centerXAnchor().constraintEqualTo(safe->centerXAnchor()),
            content.widthAnchor().constraintLessThanOrEqualToConstant(maxContentWidth),
            withPriority(content.widthAnchor().constraintEqualTo(safe->widthAnchor()),
                         almostRequired),
            content.topAnchor().constraintGreaterThanOrEqualTo(safe->topAnchor()),
            content.bottomAnchor().constraintLessThanOrEqualTo(safe->bottomAnchor()),
            withPriority(content.heightAnchor().constraintEqualToConstant(contentHeight),
                         almostRequired),
        };
    };

    // Two columns: the replay tile centred on the end of the first quarter, the next tile on
    // the end of the third, headings above them and the countdown under the next tile.
    auto columns = [&](LayoutConstraintPtr leftColumnBottom) {
        // The caller supplies the one constraint that differs between the landscape sets, the one
        // that settles the left column's height; both tiles take that height. With content 720
        // wide the columns span 0 to 180 and 360 to 540, and the tiles, 252 wide, span 54 to 306
        // and 414 to 666.
        return std::vector<LayoutConstraintPtr>{
            left.topAnchor().constraintEqualTo(replayLabel.bottomAnchor(), 8),
            left.leadingAnchor().constraintEqualTo(content.leadingAnchor()),
            left.widthAnchor().constraintEqualTo(content.widthAnchor(), 0.25),
            std::move(leftColumnBottom),
            replayTile.centerXAnchor().constraintEqualTo(left.trailingAnchor()),
            replayTile.topAnchor().constraintEqualTo(left.topAnchor()),
            replayTile.widthAnchor().constraintEqualTo(content.widthAnchor(), 0.35),
            replayTile.heightAnchor().constraintEqualTo(left.heightAnchor()),
            replayLabel.leadingAnchor().constraintEqualTo(replayTile.leadingAnchor()),
            replayLabel.topAnchor().constraintEqualTo(content.topAnchor(), 30),
            replayLabel.widthAnchor().constraintEqualTo(replayTile.widthAnchor()),
            replayLabel.heightAnchor().constraintEqualToConstant(14),
            right.leadingAnchor().constraintEqualTo(content.centerXAnchor()),
            right.widthAnchor().constraintEqualTo(left.widthAnchor()),
            nextTile.centerXAnchor().constraintEqualTo(right.trailingAnchor()),
            nextTile.topAnchor().constraintEqualTo(replayTile.topAnchor()),
            nextTile.widthAnchor().constraintEqualTo(replayTile.widthAnchor()),
            nextTile.heightAnchor().constraintEqualTo(replayTile.heightAnchor()),
            nextLabel.leadingAnchor().constraintEqualTo(nextTile.leadingAnchor()),
            nextLabel.topAnchor().constraintEqualTo(replayLabel.topAnchor()),
            nextLabel.widthAnchor().constraintEqualTo(nextTile.widthAnchor()),
            nextLabel.heightAnchor().constraintEqualTo(replayLabel.heightAnchor()),
            cancel.trailingAnchor().constraintEqualTo(nextTile.trailingAnchor()),
            cancel.topAnchor().constraintEqualTo(replayTile.bottomAnchor(), 6),
            cancel.widthAnchor().constraintEqualToConstant(70),
            cancel.heightAnchor().constraintEqualToConstant(20),
            countdown.trailingAnchor().constraintEqualTo(cancel.leadingAnchor(), -14),
            countdown.topAnchor().constraintEqualTo(cancel.topAnchor()),
            countdown.heightAnchor().constraintEqualTo(cancel.heightAnchor()),
        };
    };

    // The column ends 36 pt above the content's bottom, which leaves room for the 6 pt gap and the
    // 20 pt cancel row with 10 pt to spare. In a 400 pt block the tiles run from 52 to 364 and the
    // row from 370 to 390.
    std::vector<LayoutConstraintPtr> compactLandscape = contentBlock();
    append(compactLandscape,
           columns(left.bottomAnchor().constraintEqualTo(content.bottomAnchor(), -36)));

    // Here the tiles take a fifth of the height, so that the related list fits below: in a 400 pt
    // block they run from 52 to 132 and the cancel row from 138 to 158.
    std::vector<LayoutConstraintPtr> regularLandscape = contentBlock();
    append(regularLandscape,
           columns(left.heightAnchor().constraintEqualTo(content.heightAnchor(), 0.2)));
    // The list is pinned at top and bottom and so absorbs the height that is left: with the
    // numbers above, its heading runs from 178 to 192 and the list from 200 to 390. Starting 10 in
    // with a width less 20 leaves 10 pt on either side.
    append(regularLandscape,
           {
               relatedLabel.leadingAnchor().constraintEqualTo(content.leadingAnchor(), 10),
               relatedLabel.topAnchor().constraintEqualTo(countdown.bottomAnchor(), 20),
               relatedLabel.widthAnchor().constraintEqualTo(content.widthAnchor(), 1, -20),
               relatedLabel.heightAnchor().constraintEqualTo(nextLabel.heightAnchor()),
               related.leadingAnchor().constraintEqualTo(relatedLabel.leadingAnchor()),
               related.trailingAnchor().constraintEqualTo(relatedLabel.trailingAnchor()),
               related.topAnchor().constraintEqualTo(relatedLabel.bottomAnchor(), 8),
               related.bottomAnchor().constraintEqualTo(content.bottomAnchor(), -10),
           });

    // Only the replay button is placed. The other views have no position in this set, which works
    // because `updateUIElements()` hides them for this class.
    std::vector<LayoutConstraintPtr> thumb = contentBlock();
    append(thumb, {
                      replayButton.centerXAnchor().constraintEqualTo(content.centerXAnchor()),
                      replayButton.centerYAnchor().constraintEqualTo(content.centerYAnchor()),
                      replayButton.heightAnchor().constraintEqualToConstant(100),
                      replayButton.widthAnchor().constraintEqualToConstant(100),
                  });

    // One column, each view hung from the one above, without the column guides. In a 400 pt block
    // the replay tile runs from 52 to 112, the next tile from 154 to 214, the cancel row from 220
    // to 240 and the list from 282 to 352.
    std::vector<LayoutConstraintPtr> portrait = contentBlock();
    append(portrait,
           {
               replayLabel.topAnchor().constraintEqualTo(content.topAnchor(), 30),
               replayLabel.leadingAnchor().constraintEqualTo(content.leadingAnchor(), 10),
               replayLabel.trailingAnchor().constraintEqualTo(content.trailingAnchor(), -10),
               replayLabel.heightAnchor().constraintEqualToConstant(14),
               replayTile.topAnchor().constraintEqualTo(replayLabel.bottomAnchor(), 8),
               replayTile.leadingAnchor().constraintEqualTo(replayLabel.leadingAnchor()),
               replayTile.trailingAnchor().constraintEqualTo(replayLabel.trailingAnchor()),
               replayTile.heightAnchor().constraintEqualTo(content.heightAnchor(), 0.15),
               nextLabel.topAnchor().constraintEqualTo(replayTile.bottomAnchor(), 20),
               nextLabel.leadingAnchor().constraintEqualTo(replayLabel.leadingAnchor()),
               nextLabel.trailingAnchor().constraintEqualTo(replayLabel.trailingAnchor()),
               nextLabel.heightAnchor().constraintEqualTo(replayLabel.heightAnchor()),
               nextTile.topAnchor().constraintEqualTo(nextLabel.bottomAnchor(), 8),
               nextTile.leadingAnchor().constraintEqualTo(replayLabel.leadingAnchor()),
               nextTile.trailingAnchor().constraintEqualTo(replayLabel.trailingAnchor()),
               nextTile.heightAnchor().constraintEqualTo(replayTile.heightAnchor()),
               cancel.topAnchor().constraintEqualTo(nextTile.bottomAnchor(), 6),
               cancel.trailingAnchor().constraintEqualTo(nextTile.trailingAnchor()),
               cancel.widthAnchor().constraintEqualToConstant(70),
               cancel.heightAnchor().constraintEqualToConstant(20),
               countdown.topAnchor().constraintEqualTo(cancel.topAnchor()),
               countdown.trailingAnchor().constraintEqualTo(cancel.leadingAnchor(), -14),
               countdown.heightAnchor().constraintEqualTo(cancel.heightAnchor()),
               relatedLabel.topAnchor().constraintEqualTo(countdown.bottomAnchor(), 20),
               relatedLabel.leadingAnchor().constraintEqualTo(replayLabel.leadingAnchor()),
               relatedLabel.trailingAnchor().constraintEqualTo(replayLabel.trailingAnchor()),
               relatedLabel.heightAnchor().constraintEqualTo(nextLabel.heightAnchor()),
               related.leadingAnchor().constraintEqualTo(relatedLabel.leadingAnchor()),
               related.trailingAnchor().constraintEqualTo(relatedLabel.trailingAnchor()),
               related.topAnchor().constraintEqualTo(relatedLabel.bottomAnchor(), 8),
               related.heightAnchor().constraintLessThanOrEqualToConstant(70),
               // Nothing else fixes the list's height: it takes the full 70 pt where it can.
               withPriority(related.heightAnchor().constraintEqualToConstant(70),
                            LayoutPriority::defaultLow),
           });

    // Classes that share an arrangement get copies of the same pointers, which lets
    // `layoutSubviews()` see two entries as equal. `SmartType::unknown` gets no entry here, so it
    // has no set to activate.
    constraintsForSizeClassType_[SmartType::compactLandscape] = compactLandscape;
    constraintsForSizeClassType_[SmartType::smallLandscape] = compactLandscape;
    constraintsForSizeClassType_[SmartType::regularLandscape] = regularLandscape;
    constraintsForSizeClassType_[SmartType::thumb] = thumb;
    constraintsForSizeClassType_[SmartType::regularPortrait] = portrait;
    constraintsForSizeClassType_[SmartType::compactPortrait] = portrait;
}

void ZelEndscreenLayerDefault::layoutSubviews() {
    const SmartType sizeClass = currentSizeClass();
    auto found = constraintsForSizeClassType_.find(sizeClass);
    const auto* wanted = found == constraintsForSizeClassType_.end() ? nullptr : &found->second;
    // Switching only when the class's set is not the one in place: re-activating a set would
    // ask for another layout pass, and the layer would never settle.
    if (wanted != activeSet_ && (!wanted || !activeSet_ || *wanted != *activeSet_)) {
        // Every set goes off before the wanted one goes on. Were both landscape sets active, their
        // required rules would clash: one ends the column 36 pt above the bottom, the other makes
        // it a fifth of the height.
        for (const auto& [type, constraints] : constraintsForSizeClassType_)
            LayoutConstraint::deactivate(constraints);
        if (wanted)
            LayoutConstraint::activate(*wanted);
    }
    // Updated even when nothing was switched: going from compact to small landscape finds equal
    // contents under another entry, and the pointer moves on without touching a constraint. It
    // points into the map, so the entry must outlive it.
    activeSet_ = wanted;
    updateUIElements(sizeClass);
    relatedCollectionView_->reloadData();
    relatedCollectionView_->collectionViewLayout()->invalidateLayout();
    ZelPlayerControlLayerOverlay::layoutSubviews();
}

// Lasts until the next `updateUIElements()` decides again. A view added to this list belongs in
// the loop there too, and the other way round.
void ZelEndscreenLayerDefault::resetUIElements() {
    for (const ViewPtr& view :
         {ViewPtr(relatedCollectionView_), ViewPtr(nextVideoTile_), ViewPtr(replayTile_),
          ViewPtr(nextLabel_), ViewPtr(replayLabel_), ViewPtr(countdownLabel_),
          ViewPtr(cancelButton_), ViewPtr(relatedLabel_), ViewPtr(replayButton_)})
        view->setHidden(true);
}

// Each case collects the views to show, and the loop at the end derives every hidden flag from
// that set, so a view that no case inserts ends up hidden.
void ZelEndscreenLayerDefault::updateUIElements(SmartType sizeClass) {
    std::set<const View*> shown;
    const bool counting = countdownTimer_ && countdownTimer_->isValid();
    auto setTiles = [&](ZelEndscreenTileType type) {
        replayTile_->type = type;
        replayTile_->activateConstraints(type);
        nextVideoTile_->type = type;
        nextVideoTile_->activateConstraints(type);
    };
    auto showTilesAndHeadings = [&] {
        shown.insert(
            {nextVideoTile_.get(), replayTile_.get(), nextLabel_.get(), replayLabel_.get()});
        if (counting)
            shown.insert({countdownLabel_.get(), cancelButton_.get()});
    };
    switch (sizeClass) {
    case SmartType::thumb:
        shown.insert(replayButton_.get());
        // Too small to count down: the countdown is over and does not come back.
        if (countdownTimer_) {
            countdownTimer_->invalidate();
            countdownTimer_.reset();
        }
        break;
    case SmartType::compactPortrait:
    case SmartType::regularPortrait:
    case SmartType::regularLandscape:
        // These tiles are wide and low, so the picture goes beside the title: at 252 by 80 in
        // regular landscape it is about 142 wide and leaves about 110 for the title and its gap.
        setTiles(ZelEndscreenTileType::thumb);
        shown.insert(relatedCollectionView_.get());
        showTilesAndHeadings();
        shown.insert(relatedLabel_.get());
        break;
    case SmartType::smallLandscape:
    case SmartType::compactLandscape:
        // Tall tiles have room for a title under the picture: at 252 by 312 the picture is about
        // 142 high. The related list stays hidden, as the compact set gives it no position.
        setTiles(ZelEndscreenTileType::default_);
        showTilesAndHeadings();
        break;
    case SmartType::unknown:
        break;
    }
    // The final visibility is set at once rather than hiding all and showing some: each change
    // of a subview's visibility asks the layer for another pass.
    for (const ViewPtr& view :
         {ViewPtr(relatedCollectionView_), ViewPtr(nextVideoTile_), ViewPtr(replayTile_),
          ViewPtr(nextLabel_), ViewPtr(replayLabel_), ViewPtr(countdownLabel_),
          ViewPtr(cancelButton_), ViewPtr(relatedLabel_), ViewPtr(replayButton_)})
        view->setHidden(!shown.contains(view.get()));
}

// For the list's cells, which differ from the two large tiles: in regular landscape those use
// `thumb` while the cells get `default_`, since the list is tall there, against at most 70 pt in
// portrait.
ZelEndscreenTileType ZelEndscreenLayerDefault::relatedTileType(SmartType sizeClass) {
    switch (sizeClass) {
    case SmartType::compactPortrait:
    case SmartType::regularPortrait:
    case SmartType::compactLandscape:
    case SmartType::smallLandscape:
        return ZelEndscreenTileType::thumb;
    default:
        return ZelEndscreenTileType::default_;
    }
}

// The fractional divisors leave part of a further item in view: in regular landscape a 700 pt list
// gives items about 156 wide, in portrait a 360 pt list gives 240. The result follows the list's
// current frame, so it is current only once the list has been laid out.
Size ZelEndscreenLayerDefault::relatedItemSize() const {
    const Size list = relatedCollectionView_->frame().size;
    const double divisor =
        relatedTileType(currentSizeClass()) == ZelEndscreenTileType::thumb ? 1.5 : 4.5;
    return {list.width / divisor, list.height};
}

} // namespace zel
