#pragma once

#include "zel/config/ZelEndscreen.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

namespace platform::ui {
class ImageView;
class Label;
} // namespace platform::ui

/// How a tile arranges its picture and title.
enum class ZelEndscreenTileType {
    /// The picture on the left at the tile's full height in 16:9, the title beside it.
    thumb,
    /// The picture on top at the tile's full width in 16:9, the title below it.
    default_
};

/// One video of the endscreen: its picture and title, in one of two arrangements. It sends
/// touches to its owner's targets and handles none itself.
class ZelEndscreenTile : public platform::ui::Control {
public:
    static std::shared_ptr<ZelEndscreenTile> create(const platform::ui::Rect& frame = {});

    /// The arrangement the owner chose last; the owner stores it before activating it.
    ZelEndscreenTileType type = ZelEndscreenTileType::default_;
    /// The video shown; `compose()` puts it on screen.
    std::optional<ZelEndscreenItem> item;

    /// Shows the item's title and loads its picture; without a picture the image view is
    /// left empty.
    void compose();
    /// Switches to the constraint set of `type` and lays the tile out at once.
    void activateConstraints(ZelEndscreenTileType type);

    /// The frame's width; the bottom of the title.
    platform::ui::Size intrinsicContentSize() const override;

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::map<ZelEndscreenTileType, std::vector<platform::ui::LayoutConstraintPtr>>&
    typeConstraints() const {
        return typeConstraints_;
    }

    std::string typeName() const override { return "ZelEndscreenTile"; }

protected:
    friend class platform::ui::View;
    explicit ZelEndscreenTile(const platform::ui::Rect& frame);

private:
    void composeConstraints();

    const std::shared_ptr<platform::ui::Label> titleLabel_;
    const std::shared_ptr<platform::ui::ImageView> imageView_;
    std::map<ZelEndscreenTileType, std::vector<platform::ui::LayoutConstraintPtr>> typeConstraints_;
    /// The set now active; none until the owner chooses one.
    std::optional<ZelEndscreenTileType> activeType_;
};

} // namespace zel
