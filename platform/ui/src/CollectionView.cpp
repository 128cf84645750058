/*
 * Shows a data source's items as cells, keeping views just for the items whose frames meet the
 * current bounds. reloadData and setContentOffset request a layout pass; layoutSubviews then
 * measures again if needed, asks the layout which items show, and moves cells between visible_ and
 * the queues in reuse_. dequeueReusableCell hands those queued cells out again by identifier.
 * Touches highlight a cell on the way down and select it on release.
 */
#include "zel/platform/ui/CollectionView.hpp"

#include <stdexcept>

namespace zel::platform::ui {

// A null layout is replaced by a default flow layout, because measure and layoutSubviews
// dereference layout_ without a check.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : View(frame),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
    setClipsToBounds(true);
}

std::shared_ptr<CollectionView>
CollectionView::create(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout) {
    return View::make<CollectionView>(frame, std::move(layout));
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

// Prefers the cell queued last under the identifier and calls the registered factory only when the
// queue is empty. A recycled cell loses its highlight and selection before prepareForReuse runs;
// an identifier with neither a queued cell nor a factory throws.
CollectionViewCellPtr CollectionView::dequeueReusableCell(const std::string& identifier,
                                                          std::size_t) {
    auto& queue = reuse_[identifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->setHighlighted(false);
        cell->setSelected(false);
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end())
        throw std::logic_error("could not dequeue a cell with identifier " + identifier +
                               ": no class was registered for it");
    auto cell = factory->second();
    // The identifier is stamped on the cell because layoutSubviews and measure later use it to
    // pick the queue the cell returns to.
    cell->reuseIdentifier_ = identifier;
    return cell;
}

void CollectionView::reloadData() {
    needsReload_ = true;
    setNeedsLayout();
}

CollectionViewCellPtr CollectionView::cellForItem(std::size_t item) const {
    auto found = visible_.find(item);
    return found == visible_.end() ? nullptr : found->second;
}

std::vector<CollectionViewCellPtr> CollectionView::visibleCells() const {
    std::vector<CollectionViewCellPtr> out;
    for (const auto& [item, cell] : visible_)
        out.push_back(cell);
    return out;
}

// The scroll position is the origin of the bounds, so moving it changes which item frames
// layoutSubviews finds inside them.
void CollectionView::setContentOffset(Point offset) {
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
}

// Updates the cells on screen at once; an item that is off screen gets its look from selected_
// when layoutSubviews brings its cell in. The delegate is not told here, only from touchesEnded.
void CollectionView::selectItem(std::size_t item) {
    if (selected_)
        if (auto old = cellForItem(*selected_))
            old->setSelected(false);
    selected_ = item;
    if (auto cell = cellForItem(item))
        cell->setSelected(true);
}

// Finds one size per item, then lets the layout place them. Sizes start as itemSize, which stays
// in force when the source returns no cell or sizeForItem gives no value. Without a data source
// the count is zero and the layout is run on an empty list.
void CollectionView::measure() {
    auto source = dataSource.lock();
    std::size_t count = source ? source->numberOfItems(*this) : 0;
    sizes_.assign(count, layout_->itemSize);
    for (std::size_t i = 0; i < count; ++i) {
        if (layout_->automaticEstimatedItemSize) {
            auto cell = source->cellForItem(*this, i);
            if (!cell)
                continue;
            sizes_[i] = cell->fittingSize();
            // The cell served only for measuring, so it goes straight back to its queue, where the
            // next item can pick it up instead of building another.
            reuse_[cell->reuseIdentifier()].push_back(cell);
        } else if (layout_->sizeForItem) {
            if (auto size = layout_->sizeForItem(i))
                sizes_[i] = *size;
        }
    }
    attributes_ = layout_->layoutItems(sizes_, bounds().size);
    contentSize_ = layout_->contentSize();
    layout_->valid_ = true;
}

void CollectionView::layoutSubviews() {
    View::layoutSubviews();
    // On reload the old cells are queued before measuring, so the data source can refill them for
    // the new items.
    if (needsReload_) {
        for (auto& [item, cell] : visible_) {
            cell->removeFromSuperview();
            reuse_[cell->reuseIdentifier()].push_back(cell);
        }
        visible_.clear();
    }
    // The flow layout reports the bounds width as its content width when scrolling vertically, so
    // a difference means the view was resized: laid out at 320 and now 480 wide, the lines must be
    // broken again.
    bool remeasure = needsReload_ || !layout_->isValid() ||
                     (!attributes_.empty() && layout_->contentSize().width != bounds().width() &&
                      layout_->scrollDirection == ScrollDirection::vertical);
    needsReload_ = false;
    if (remeasure)
        measure();

    auto source = dataSource.lock();
    std::map<std::size_t, CollectionViewCellPtr> shown;
    for (const auto& a : layout_->layoutAttributesForElementsIn(bounds())) {
        // An item already on screen keeps its cell; the data source is asked only for items that
        // have just come into view.
        auto cell = cellForItem(a.item);
        if (!cell && source)
            cell = source->cellForItem(*this, a.item);
        if (!cell)
            continue;
        cell->setFrame(a.frame);
        cell->setSelected(selected_ == a.item);
        if (cell->superview().get() != this)
            addSubview(cell);
        shown[a.item] = cell;
    }
    // Cells that scrolled out are queued only after the new ones were fetched, so they become
    // available for the next pass, not this one.
    for (auto& [item, cell] : visible_) {
        if (shown.count(item))
            continue;
        cell->removeFromSuperview();
        reuse_[cell->reuseIdentifier()].push_back(cell);
    }
    visible_ = std::move(shown);
}

CollectionViewCellPtr CollectionView::cellAt(Point point) const {
    for (const auto& [item, cell] : visible_)
        if (cell->frame().contains(point))
            return cell;
    return nullptr;
}

void CollectionView::touchesBegan(const TouchList& touches) {
    if (touches.empty())
        return;
    touched_ = cellAt(touches.front()->location(this));
    if (touched_)
        touched_->setHighlighted(true);
}

void CollectionView::touchesEnded(const TouchList& touches) {
    // Moving out of touched_ ends the press, so the same touch cannot select twice.
    auto cell = std::move(touched_);
    if (!cell || touches.empty())
        return;
    cell->setHighlighted(false);
    // Lifting the finger over another cell or a gap drops the highlight without selecting.
    if (cellAt(touches.front()->location(this)) != cell)
        return;
    for (const auto& [item, shown] : visible_) {
        if (shown != cell)
            continue;
        selectItem(item);
        if (auto d = delegate.lock())
            d->didSelectItem(*this, item);
        return;
    }
}

void CollectionView::touchesCancelled(const TouchList&) {
    if (auto cell = std::move(touched_))
        cell->setHighlighted(false);
}

} // namespace zel::platform::ui
