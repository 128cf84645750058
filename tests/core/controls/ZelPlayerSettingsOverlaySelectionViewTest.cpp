/*
 * Checks the list of selectable audio tracks: a caption with tags below it that wrap into rows.
 * Options handed to the view become cells through the collection view's data source calls, and a
 * tap travels back through the view to its delegate. The view's height follows from caption and
 * rows, so the tests derive the expected sizes from measured cells, not from fixed font metrics.
 * New options count at once for the data source calls, but cells and height are brought up to date
 * by a reload followed by a layout. The last test checks the row layout alone.
 */
#include "zel/controls/ZelPlayerSettingsOverlaySelectionView.hpp"

#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/controls/ZelPlayerSettingsOptionCollectionViewCell.hpp"
#include "zel/platform/LocalizedStrings.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

// Keeps the chosen options in the order they were reported, so that both their number and their
// identity can be checked.
class RecordingSelection : public ZelPlayerSettingsOverlaySelectionViewDelegate {
public:
    void didSelectOption(const std::shared_ptr<ZelSettingsOptionModel>& option) override {
        chosen.push_back(option);
    }
    std::vector<std::shared_ptr<ZelSettingsOptionModel>> chosen;
};

// Builds one option per name with the identifiers "id0", "id1" and so on, and marks the one at the
// given index as selected. For two names and index 1, "id0" is unselected and "id1" selected. An
// index past the end selects none.
ZelPlayerSettingsOverlaySelectionView::Options tracks(std::vector<std::string> names,
                                                      std::size_t selected = 0) {
    ZelPlayerSettingsOverlaySelectionView::Options options;
    for (std::size_t i = 0; i < names.size(); ++i)
        options.push_back(std::make_shared<ZelMediaAudioTrackOption>(
            ZelMediaAudioTrack{"id" + std::to_string(i), "xx", i == selected, names[i]}));
    return options;
}

// The selection view pinned to the top of a host of the given width, its height its own.
class SelectionViewTest : public ::testing::Test {
protected:
    // The view joins the host first, because constraints between two views need a common ancestor.
    // The automatic mask is switched off so that its constraints do not compete with these.
    // Nothing pins the bottom, which leaves the height to the content.
    void SetUp() override {
        host->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        LayoutConstraint::activate(
            {view->leadingAnchor().constraintEqualTo(host->leadingAnchor()),
             view->trailingAnchor().constraintEqualTo(host->trailingAnchor()),
             view->topAnchor().constraintEqualTo(host->topAnchor())});
    }
    // The language override is global, so it is removed after each test, including one that failed
    // halfway.
    void TearDown() override { platform::LocalizedStrings::overrideLanguageCode(std::nullopt); }

    // The order matters: the width decides where rows break, the reload picks up the new options,
    // and only then does the layout compute frames and height.
    void show(ZelPlayerSettingsOverlaySelectionView::Options options, double width) {
        host->setFrame({0, 0, width, 400});
        view->setOptions(std::move(options));
        view->collectionView()->reloadData();
        host->layoutIfNeeded();
    }
    std::vector<Rect> cellFrames() const {
        std::vector<Rect> frames;
        for (std::size_t i = 0; i < view->collectionView()->numberOfItems(); ++i)
            frames.push_back(view->collectionView()->cellForItem(i)->frame());
        return frames;
    }
    double captionBottom() const { return view->categoryLabel()->frame().maxY(); }

    // Members are built in this order and destroyed in reverse, so the simulated platform exists
    // before the views and outlives them.
    zel::test::SimPlatform sim;
    std::shared_ptr<View> host = View::create({0, 0, 400, 400});
    std::shared_ptr<ZelPlayerSettingsOverlaySelectionView> view =
        ZelPlayerSettingsOverlaySelectionView::create();
};

} // namespace

TEST_F(SelectionViewTest, NoOptionsLeaveTheCaptionAndTwoPoints) {
    show({}, 400);
    EXPECT_EQ(view->numberOfItems(*view->collectionView()), 0u);
    // No list and an empty list both count as zero rows. The count is asked from the view
    // directly, so no reload is needed here.
    view->setOptions(std::nullopt);
    EXPECT_EQ(view->numberOfItems(*view->collectionView()), 0u);
    EXPECT_EQ(view->categoryLabel()->text(), "Audio tracks");
    EXPECT_EQ(view->categoryLabel()->textColor(), Color::whiteColor());
    EXPECT_EQ(view->categoryLabel()->font().pointSize(), 12);
    EXPECT_GT(captionBottom(), 0);
    // The gap between caption and list stays even when the list has no height.
    EXPECT_EQ(view->frame().height(), captionBottom() + 2);
    EXPECT_EQ(view->frame().width(), 400);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->collectionView()->backgroundColor(), Color::clear());
}

TEST_F(SelectionViewTest, TagsFlowFromTheLeftAndWrapSixPointsApart) {
    show(tracks({"English", "Deutsch", "Français"}), 400);
    auto one = cellFrames();
    ASSERT_EQ(one.size(), 3u);
    double listTop = captionBottom() + 2;
    EXPECT_EQ(view->collectionView()->frame().minY(), listTop);
    EXPECT_EQ(one[0].minX(), 0);
    for (std::size_t i = 1; i < one.size(); ++i) {
        // Compared with a tolerance, as the positions are sums of measured text widths.
        EXPECT_DOUBLE_EQ(one[i].minX(), one[i - 1].maxX() + 6) << i;
        EXPECT_EQ(one[i].minY(), one[0].minY()) << i;
    }
    double rowHeight = one[0].height();
    EXPECT_GT(rowHeight, 10);
    EXPECT_EQ(view->frame().height(), listTop + rowHeight);

    // Narrow enough that the third no longer fits: it starts a new row, 6 points below.
    double width = one[1].maxX() + 6 + one[2].width() - 1;
    show(tracks({"English", "Deutsch", "Français"}), width);
    auto two = cellFrames();
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[1].minX(), two[0].maxX() + 6);
    EXPECT_EQ(two[2].minX(), 0);
    EXPECT_EQ(two[2].minY(), two[0].maxY() + 6);
    // The first term holds the caption and its gap; the other two are two rows with one 6-point
    // gap between them.
    EXPECT_EQ(view->frame().height(), listTop + 2 * rowHeight + 6) << "the list grows to fit";

    // Fewer options shrink it again.
    show(tracks({"English"}), width);
    EXPECT_EQ(view->frame().height(), listTop + rowHeight);
}

TEST_F(SelectionViewTest, CellsShowTheirOptionSelectedInWhiteOthersInLightGrey) {
    // The second option is selected here, so a cell that just took its row for the first one would
    // get the wrong colour.
    show(tracks({"English", "Deutsch"}, 1), 400);
    // The collection view hands out its general cell type; the label and the line belong to the
    // derived one.
    auto first = std::dynamic_pointer_cast<ZelPlayerSettingsOptionCollectionViewCell>(
        view->collectionView()->cellForItem(0));
    auto second = std::dynamic_pointer_cast<ZelPlayerSettingsOptionCollectionViewCell>(
        view->collectionView()->cellForItem(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nameLabel()->text(), "English");
    EXPECT_EQ(first->nameLabel()->textColor(), Color::lightGray());
    EXPECT_EQ(second->nameLabel()->textColor(), Color::whiteColor());
    EXPECT_EQ(first->reuseIdentifier(), "OptionCell");
    // The tag: the name, then 6 points on a white line one point wide and as high as the tag.
    Rect line = first->separatorView()->frame();
    EXPECT_EQ(line.width(), 1);
    EXPECT_EQ(line.height(), first->bounds().height());
    // The name, a 6-point gap and the line fill the tag exactly, so the line's right edge is the
    // tag's width.
    EXPECT_EQ(line.minX(), first->nameLabel()->frame().maxX() + 6);
    EXPECT_EQ(line.maxX(), first->bounds().width());

    // A row beyond the options gets no option: no text, light grey.
    auto beyond = std::dynamic_pointer_cast<ZelPlayerSettingsOptionCollectionViewCell>(
        view->cellForItem(*view->collectionView(), 5));
    ASSERT_TRUE(beyond);
    EXPECT_FALSE(beyond->option());
    EXPECT_FALSE(beyond->nameLabel()->text());
    EXPECT_EQ(beyond->nameLabel()->textColor(), Color::lightGray());

    // Highlighting halves the label's opacity and is fully undone afterwards; the text colour is
    // not used for it.
    first->setHighlighted(true);
    EXPECT_EQ(first->nameLabel()->alpha(), 0.5);
    first->setHighlighted(false);
    EXPECT_EQ(first->nameLabel()->alpha(), 1.0);
}

TEST_F(SelectionViewTest, ATappedTagIsToldToTheDelegateOnlyWhileItIsAnOption) {
    // Kept by the test so that the option reported later can be compared with the one passed in.
    auto options = tracks({"English", "Deutsch"});
    show(options, 400);
    TouchSimulator touches(host);
    touches.tap(*view->collectionView()->cellForItem(1)); // no delegate: nothing happens

    auto delegate = std::make_shared<RecordingSelection>();
    view->setDelegate(delegate);
    touches.tap(*view->collectionView()->cellForItem(1));
    // A second tap on the same tag is reported again; repeats are not filtered out.
    touches.tap(*view->collectionView()->cellForItem(1));
    ASSERT_EQ(delegate->chosen.size(), 2u);
    // Compares pointers: the delegate gets the very object from the list, not a copy of it.
    EXPECT_EQ(delegate->chosen[0], options[1]);
    auto track = std::dynamic_pointer_cast<ZelMediaAudioTrackOption>(delegate->chosen[0]);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->track().identifier, "id1");
    // The helper selected option 0, and two taps on option 1 have not changed that. Whoever owns
    // the options has to pass an updated list to move the mark.
    EXPECT_FALSE(track->isSelected()) << "the view marks no selection itself";

    // The list changed meanwhile: a row beyond it is ignored.
    view->setOptions(tracks({"English"}));
    // Called directly, because the list was not reloaded. Row 1 is the first index beyond a list
    // of one, the edge of the range check.
    view->didSelectItem(*view->collectionView(), 1);
    view->setOptions(std::nullopt);
    view->didSelectItem(*view->collectionView(), 0);
    // Still the two taps from above: neither stale row reached the delegate.
    EXPECT_EQ(delegate->chosen.size(), 2u);
}

TEST_F(SelectionViewTest, CaptionTakesTheVideosOwnTextAndFallsBackToEnglish) {
    auto provider = std::make_shared<ZelCustomMessageProvider>();
    // The view looks its caption up under the key "multiAudio"; a text found there wins over the
    // localised one.
    provider->customMessages = std::map<std::string, std::string>{{"multiAudio", "Tonspur"}};
    view->setCustomMessageProvider(provider);
    EXPECT_EQ(view->categoryLabel()->text(), "Tonspur");
    // Taking the provider away updates the caption at once, without a reload or a layout.
    view->setCustomMessageProvider(nullptr);
    EXPECT_EQ(view->categoryLabel()->text(), "Audio tracks");

    // A provider without that text, and a device language without a table.
    platform::LocalizedStrings::overrideLanguageCode("xx");
    view->setCustomMessageProvider(std::make_shared<ZelCustomMessageProvider>());
    EXPECT_EQ(view->categoryLabel()->text(), "Audio tracks");
    // The fallback must also hold for a view created under the unknown language, not just for one
    // whose caption was set before.
    EXPECT_EQ(ZelPlayerSettingsOverlaySelectionView::create()->categoryLabel()->text(),
              "Audio tracks");
}

TEST(CollectionViewTagLayoutTest, RowsStartAtTheLeftInsetAndCellsFollowBySpacing) {
    CollectionViewTagLayout layout;
    EXPECT_TRUE(layout.automaticEstimatedItemSize);
    layout.minimumInteritemSpacing = 6;
    layout.minimumLineSpacing = 6;
    // The insets run top, left, bottom, right, so 10 points are lost on each side.
    layout.sectionInset = {0, 10, 0, 10};
    // Two rows of two in 200 - 20 points; the platform's flow spreads each row out and
    // centres a short cell in its row.
    layout.layoutItems({{100, 20}, {60, 10}, {150, 20}, {20, 20}}, {200, 500});
    auto placed = layout.layoutAttributesForElementsIn({0, 0, 200, 500});
    ASSERT_EQ(placed.size(), 4u);
    // Row one uses 100 + 6 + 60 = 166 of 180 points, so the 150-wide cell wraps; row two uses 176.
    // The second cell starts at 10 + 100 + 6 = 116, where a spread-out row would put it at 130.
    // Its y is (20 - 10) / 2 = 5, and row two starts at 20 + 6 = 26.
    const Rect expected[] = {
        {10, 0, 100, 20}, {116, 5, 60, 10}, {10, 26, 150, 20}, {166, 26, 20, 20}};
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i].frame, expected[i]) << i;
}
