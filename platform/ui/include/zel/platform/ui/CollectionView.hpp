#pragma once

#include "zel/platform/ui/CollectionViewCell.hpp"
#include "zel/platform/ui/CollectionViewFlowLayout.hpp"

#include <functional>
#include <map>
#include <memory>

namespace zel::platform::ui {

class CollectionView;

/// One section: the number of items and the cell for each.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual std::size_t numberOfItems(CollectionView& view) = 0;
    virtual CollectionViewCellPtr cellForItem(CollectionView& view, std::size_t item) = 0;
};

class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;
    virtual void didSelectItem(CollectionView&, std::size_t /*item*/) {}
};

/// A scrolling grid of cells placed by a flow layout. Cells are made by registered factories
/// and reused by identifier; only the cells inside the visible bounds are subviews.
class CollectionView : public View {
public:
    using CellFactory = std::function<CollectionViewCellPtr()>;

    static std::shared_ptr<CollectionView> create(const Rect& frame,
                                                  std::shared_ptr<CollectionViewFlowLayout> layout);

    std::shared_ptr<CollectionViewFlowLayout> collectionViewLayout() const { return layout_; }
    std::weak_ptr<CollectionViewDataSource> dataSource;
    std::weak_ptr<CollectionViewDelegate> delegate;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;

    /// `T` must derive from CollectionViewCell and be made by `View::make<T>(Rect)`.
    template <class T> void registerCell(const std::string& identifier) {
        registerCell(identifier, [] { return View::make<T>(Rect{}); });
    }
    void registerCell(const std::string& identifier, CellFactory factory);
    /// A cell from the reuse queue, else a new one; throws std::logic_error for an
    /// identifier that was never registered, as the platform refuses it.
    CollectionViewCellPtr dequeueReusableCell(const std::string& identifier, std::size_t item);

    void reloadData();
    std::size_t numberOfItems() const { return sizes_.size(); }
    /// The cell shown for `item`, if it is visible.
    CollectionViewCellPtr cellForItem(std::size_t item) const;
    std::vector<CollectionViewCellPtr> visibleCells() const;

    Size contentSize() const { return contentSize_; }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);

    void selectItem(std::size_t item);
    std::optional<std::size_t> selectedItem() const { return selected_; }

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    std::string typeName() const override { return "CollectionView"; }

protected:
    friend class View;
    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);

private:
    CollectionViewCellPtr cellAt(Point point) const;
    void measure();

    std::shared_ptr<CollectionViewFlowLayout> layout_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<CollectionViewCellPtr>> reuse_;
    std::map<std::size_t, CollectionViewCellPtr> visible_;
    std::vector<Size> sizes_;
    std::vector<LayoutAttributes> attributes_;
    Size contentSize_;
    bool needsReload_ = true;
    std::optional<std::size_t> selected_;
    CollectionViewCellPtr touched_;
};

} // namespace zel::platform::ui
