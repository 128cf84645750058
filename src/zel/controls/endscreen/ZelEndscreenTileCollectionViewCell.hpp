#pragma once

#include "zel/controls/endscreen/ZelEndscreenTile.hpp"
#include "zel/platform/ui/CollectionViewCell.hpp"

#include <memory>
#include <optional>

namespace zel {

/// A cell of the endscreen's related list: one tile filling the cell. The tile takes no
/// touches, so that a tap selects the cell.
class ZelEndscreenTileCollectionViewCell : public platform::ui::CollectionViewCell {
public:
    static std::shared_ptr<ZelEndscreenTileCollectionViewCell>
    create(const platform::ui::Rect& frame = {});

    /// The related video of this cell; the list fills it in.
    std::optional<ZelEndscreenItem> item;

    const std::shared_ptr<ZelEndscreenTile>& endscreenTile() const { return endscreenTile_; }

    std::string typeName() const override { return "ZelEndscreenTileCollectionViewCell"; }

protected:
    friend class platform::ui::View;
    explicit ZelEndscreenTileCollectionViewCell(const platform::ui::Rect& frame);

private:
    void pinTile();

    const std::shared_ptr<ZelEndscreenTile> endscreenTile_;
};

} // namespace zel
