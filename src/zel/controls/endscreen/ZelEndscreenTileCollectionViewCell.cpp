/*
 * Wraps one tile in a list cell and pins it to all four edges, so the tile always takes the cell's
 * size. The tile's own arrangement and content are left to whoever fills the cell.
 */
#include "zel/controls/endscreen/ZelEndscreenTileCollectionViewCell.hpp"

namespace zel {

using namespace platform::ui;

ZelEndscreenTileCollectionViewCell::ZelEndscreenTileCollectionViewCell(const Rect& frame)
    : CollectionViewCell(frame), endscreenTile_(ZelEndscreenTile::create()) {
    endscreenTile_->setUserInteractionEnabled(false);
    addSubview(endscreenTile_);
}

std::shared_ptr<ZelEndscreenTileCollectionViewCell>
ZelEndscreenTileCollectionViewCell::create(const Rect& frame) {
    // The pinning waits until `make` has given the cell an owner, as the anchors hold their views
    // weakly.
    auto cell = View::make<ZelEndscreenTileCollectionViewCell>(frame);
    cell->pinTile();
    return cell;
}

void ZelEndscreenTileCollectionViewCell::pinTile() {
    endscreenTile_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        endscreenTile_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        endscreenTile_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        endscreenTile_->topAnchor().constraintEqualTo(topAnchor()),
        endscreenTile_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
}

} // namespace zel
