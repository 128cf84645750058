#pragma once

#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

/// A reusable cell. Content goes into `contentView` or into the cell itself; a self-sizing
/// cell's size comes from the constraints and intrinsic sizes of what it holds.
class CollectionViewCell : public View {
public:
    ViewPtr contentView() const { return contentView_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) {
        highlighted_ = highlighted;
        noteAppearanceChange();
    }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) {
        selected_ = selected;
        noteAppearanceChange();
    }
    /// Called before a dequeued cell is handed out again.
    virtual void prepareForReuse() {}

    /// The smallest size the cell's constraints allow, its own size set aside.
    Size fittingSize();

    std::string typeName() const override { return "CollectionViewCell"; }

protected:
    friend class View;
    friend class CollectionView;
    explicit CollectionViewCell(const Rect& frame);

private:
    ViewPtr contentView_;
    std::string reuseIdentifier_;
    bool highlighted_ = false;
    bool selected_ = false;
};

using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

} // namespace zel::platform::ui
