/*
 * Drives a collection view through cell sizing, wrapping, touch selection, reuse, scrolling and
 * resizing, and compares the frames it gives with ones worked out independently. A Tags object
 * answers as data source, and in the first test as delegate too: a layout pass asks it for cells,
 * and it dequeues a TagCell by identifier and fills in the text. The identifier therefore has to
 * be registered before that pass. Counters in TagCell and Tags let the first test tell a recycled
 * cell from a new one.
 */
#include "zel/platform/ui/CollectionView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel::platform::ui;
using zel::test::SimPlatform;

namespace {

// A label pinned inside the cell itself, 8 points at the sides and 4 above and below.
class TagCell : public CollectionViewCell {
public:
    std::shared_ptr<Label> label = Label::create();
    int reuses = 0;
    std::vector<bool> highlights;

    void prepareForReuse() override { ++reuses; }
    void setHighlighted(bool on) override {
        highlights.push_back(on);
        // The base class must still hear of the change, since isHighlighted() is answered there.
        CollectionViewCell::setHighlighted(on);
    }

    // Anchors need the cell to be owned, so constraints come after construction.
    static CollectionViewCellPtr make() {
        auto cell = View::make<TagCell>(Rect{});
        auto& label = cell->label;
        label->setFont(Font::namedOrSystem("RobotoCondensed-Regular", 14));
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        cell->addSubview(label);
        // Offsets grow rightwards and downwards, so the trailing and bottom ones are negative to
        // inset the label. The cell ends up 16 points wider and 8 taller than its text, the same
        // sums the wrapping test adds by hand.
        LayoutConstraint::activate({
            label->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 8),
            label->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -8),
            label->topAnchor().constraintEqualTo(cell->topAnchor(), 4),
            label->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -4),
        });
        return cell;
    }

protected:
    // The constructor is protected, so View::make needs friendship to build a cell.
    friend class View;
    explicit TagCell(const Rect& frame) : CollectionViewCell(frame) {}
};

class Tags : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<std::string> texts;
    std::vector<std::size_t> selected;
    // Counts requests for a cell, whether it was newly built or recycled.
    int made = 0;

    std::size_t numberOfItems(CollectionView&) override { return texts.size(); }
    CollectionViewCellPtr cellForItem(CollectionView& view, std::size_t item) override {
        // The cast is unchecked: it holds because the tests register TagCell::make under this
        // identifier.
        auto cell = std::static_pointer_cast<TagCell>(view.dequeueReusableCell("OptionCell", item));
        // A recycled cell still carries its former item's text, so it is set on each request.
        cell->label->setText(texts[item]);
        ++made;
        return cell;
    }
    void didSelectItem(CollectionView&, std::size_t item) override { selected.push_back(item); }
};

} // namespace

TEST(CollectionViewTest, TagFlowWrapsCellsSizedByTheirText) {
    SimPlatform sim;
    auto layout = std::make_shared<LeftAlignedFlowLayout>();
    layout->automaticEstimatedItemSize = true;
    layout->minimumInteritemSpacing = 6;
    layout->minimumLineSpacing = 6;
    auto view = CollectionView::create({0, 0, 200, 400}, layout);
    view->registerCell("OptionCell", TagCell::make);
    auto tags = std::make_shared<Tags>();
    tags->texts = {"Auto", "1080p", "720p", "Audio description", "English", "Off", "Subtitles"};
    view->dataSource = tags;
    view->delegate = tags;
    view->layoutIfNeeded();

    ASSERT_EQ(view->visibleCells().size(), tags->texts.size());
    auto probe = Label::create();
    probe->setFont(Font::namedOrSystem("RobotoCondensed-Regular", 14));
    // Replays the wrapping by hand: x is the right edge of the last cell placed. With x at 150, a
    // 50-wide cell would end at 150 + 6 + 50 = 206, past 200, so it starts a new row at x 0. The x
    // > 0 test keeps a row's first cell in place however wide it is.
    double x = 0, y = 0, rowHeight = 0;
    int rows = 1;
    for (std::size_t i = 0; i < tags->texts.size(); ++i) {
        SCOPED_TRACE(tags->texts[i]);
        probe->setText(tags->texts[i]);
        Size text = probe->intrinsicContentSize();
        Size cell{text.width + 16, text.height + 8};
        if (x > 0 && x + 6 + cell.width > 200) {
            x = 0;
            y += rowHeight + 6;
            ++rows;
        } else if (x > 0) {
            x += 6;
        }
        EXPECT_EQ(view->cellForItem(i)->frame(), Rect(x, y, cell.width, cell.height));
        x += cell.width;
        // The last cell's height can stand for the row because the texts share one font.
        rowHeight = cell.height;
    }
    EXPECT_GE(rows, 3) << "the texts are chosen to wrap";
    // The height stops at the bottom of the last row, with no line spacing after it.
    EXPECT_EQ(view->contentSize(), (Size{200, y + rowHeight}));

    // Selecting by touch: highlighted while down, then the delegate hears of it.
    auto cell = std::static_pointer_cast<TagCell>(view->cellForItem(4));
    TouchSimulator touches(view);
    auto t = touches.touchDown(*cell, Point{4, 4});
    EXPECT_TRUE(cell->isHighlighted());
    touches.release(t);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(tags->selected, std::vector<std::size_t>{4});
    EXPECT_EQ(view->selectedItem(), 4u);

    // Reloading hands the same cells out again.
    int before = tags->made;
    tags->texts = {"Off", "On"};
    view->reloadData();
    view->layoutIfNeeded();
    EXPECT_EQ(view->visibleCells().size(), 2u);
    EXPECT_GT(tags->made, before);
    // Adds one for each cell that was reused at least once, so 2 means that neither visible cell
    // was newly built.
    int reused = 0;
    for (const auto& c : view->visibleCells())
        reused += std::static_pointer_cast<TagCell>(c)->reuses > 0;
    EXPECT_EQ(reused, 2);
    // No cell was registered under this identifier.
    EXPECT_THROW(view->dequeueReusableCell("cell", 0), std::logic_error);
}

TEST(CollectionViewTest, FlowLayoutSpreadsLinesScrollsAndShowsOnlyVisibleCells) {
    SimPlatform sim;
    struct Case {
        const char* name;
        ScrollDirection direction;
        Rect frame;
        std::vector<Rect> firstFrames;
        Size contentSize;
    } cases[] = {
        // Three 60-wide items need 180 + 12 of the 180 points between the insets: two per
        // row, the free 60 between them.
        {"vertical",
         ScrollDirection::vertical,
         {0, 0, 200, 100},
         {{10, 5, 60, 40}, {130, 5, 60, 40}, {10, 60, 60, 40}},
         {200, 5 + 5 * 40 + 4 * 15 + 5}},
        // Two 40-high items fit the 90 points between the insets: two per column, 10 apart.
        {"horizontal",
         ScrollDirection::horizontal,
         {0, 0, 300, 100},
         {{10, 5, 60, 40}, {10, 55, 60, 40}, {85, 5, 60, 40}},
         {10 + 5 * 60 + 4 * 15 + 10, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->scrollDirection = c.direction;
        layout->itemSize = {60, 40};
        layout->minimumInteritemSpacing = 6;
        layout->minimumLineSpacing = 15;
        // The insets run top, left, bottom, right. In the vertical case the second column starts
        // at 200 - 10 - 60 = 130 and the second row at 5 + 40 + 15 = 60; in the horizontal case
        // the second column starts at 10 + 60 + 15 = 85.
        layout->sectionInset = {5, 10, 5, 10};
        auto view = CollectionView::create(c.frame, layout);
        view->registerCell("OptionCell", TagCell::make);
        auto tags = std::make_shared<Tags>();
        tags->texts.assign(10, "x");
        view->dataSource = tags;
        view->layoutIfNeeded();
        for (std::size_t i = 0; i < c.firstFrames.size(); ++i)
            EXPECT_EQ(view->cellForItem(i)->frame(), c.firstFrames[i]);
        EXPECT_EQ(view->contentSize(), c.contentSize);
        EXPECT_LT(view->visibleCells().size(), 10u) << "only what the bounds show";
        // Item 9 sits in the fifth line, at y 225 in the vertical case and x 310 in the horizontal
        // one, outside the bounds, so it has no cell.
        EXPECT_EQ(view->cellForItem(9), nullptr);

        // Scrolls to the far end. Vertically the offset is 270 - 100 = 170, which shows 170 to
        // 270: item 9 comes in and item 0, ending at 45, is gone.
        if (c.direction == ScrollDirection::vertical)
            view->setContentOffset({0, c.contentSize.height - 100});
        else
            view->setContentOffset({c.contentSize.width - 300, 0});
        view->layoutIfNeeded();
        ASSERT_TRUE(view->cellForItem(9));
        EXPECT_EQ(view->cellForItem(0), nullptr);
        EXPECT_TRUE(view->hitTest(view->convertFrom(view->cellForItem(9)->center(), view.get())));
    }

    // Sizes from the flow-layout delegate: a list row as wide as the view.
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->minimumLineSpacing = 2;
    auto view = CollectionView::create({0, 0, 320, 300}, layout);
    // The width is read when the layout asks, not when the closure is made, so a later resize can
    // change the answer. The closure refers to the local view, which must exist before it is
    // assigned.
    layout->sizeForItem = [&](std::size_t) { return Size{view->bounds().width(), 50}; };
    view->registerCell("OptionCell", TagCell::make);
    auto tags = std::make_shared<Tags>();
    tags->texts = {"Living room", "Kitchen"};
    view->dataSource = tags;
    view->layoutIfNeeded();
    EXPECT_EQ(view->cellForItem(1)->frame(), Rect(0, 52, 320, 50));
    view->setFrame({0, 0, 400, 300});
    // Discards the sizes worked out for a width of 320, so that the rows are measured again at
    // 400.
    layout->invalidateLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->cellForItem(1)->frame(), Rect(0, 52, 400, 50));
}
