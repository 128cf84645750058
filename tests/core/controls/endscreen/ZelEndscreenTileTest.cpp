/*
 * Builds end-screen tiles on a simulated platform and checks their two layouts, their handling of
 * partial items and their place inside a collection view cell. A new tile has no arrangement
 * active, so a test that reads the layout's frames first calls activateConstraints() with a type.
 * Content is put in the public item field and reaches the label and the image view through
 * compose(). Pictures come from a shared image loader that the fixture installs before a test and
 * removes after it.
 */
#include "zel/controls/endscreen/ZelEndscreenTile.hpp"
#include "zel/controls/endscreen/ZelEndscreenTileCollectionViewCell.hpp"

#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel;
using namespace zel::platform::ui;

namespace {

// The image loader is process-wide state, so the fixture pairs its installation with a reset, and
// a later test does not inherit the stocked picture or the request log.
class ZelEndscreenTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The picture's own size, 320 by 180, differs from the 160 by 90 expected later, so those
        // frames have to come from the constraints and not from the image.
        images->setImage("https://img.example/5.jpg", Image::make({320, 180}));
        ImageLoader::setShared(images);
    }
    void TearDown() override { ImageLoader::setShared(nullptr); }

    // A set keeps its size whether or not it is in force, so the tests count the active
    // constraints to see which arrangement applies.
    static std::size_t activeCount(const std::vector<LayoutConstraintPtr>& constraints) {
        return std::size_t(std::count_if(constraints.begin(), constraints.end(),
                                         [](const auto& c) { return c->isActive(); }));
    }

    zel::test::SimPlatform sim;
    std::shared_ptr<ImmediateImageLoader> images = std::make_shared<ImmediateImageLoader>();
};

// Coordinates come out of layout arithmetic in floating point, hence the small tolerance instead
// of exact equality.
void expectFrame(const Rect& actual, Rect expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-6);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

} // namespace

TEST_F(ZelEndscreenTileTest, ArrangementsSwitchBetweenTheirOwnSets) {
    auto tile = ZelEndscreenTile::create();
    const auto& sets = tile->typeConstraints();
    const auto& thumb = sets.at(ZelEndscreenTileType::thumb);
    const auto& byDefault = sets.at(ZelEndscreenTileType::default_);
    EXPECT_EQ(thumb.size(), 9u);
    EXPECT_EQ(byDefault.size(), 8u);
    EXPECT_EQ(activeCount(thumb) + activeCount(byDefault), 0u) << "none until the owner picks";
    // The type field already reads default_ while no constraint is active: the field and the
    // active set are separate state, and it takes activateConstraints() to apply an arrangement.
    EXPECT_EQ(tile->type, ZelEndscreenTileType::default_);

    tile->activateConstraints(ZelEndscreenTileType::thumb);
    EXPECT_EQ(activeCount(thumb), 9u);
    // Both sets place the same views, so the switch must release all nine thumb constraints; any
    // left over would compete with the eight that take their place.
    tile->activateConstraints(ZelEndscreenTileType::default_);
    EXPECT_EQ(activeCount(thumb), 0u);
    EXPECT_EQ(activeCount(byDefault), 8u);
}

TEST_F(ZelEndscreenTileTest, PictureIsSixteenByNineBesideOrAboveTheTitle) {
    auto root = View::create({0, 0, 600, 400});
    auto tile = ZelEndscreenTile::create({0, 0, 300, 90});
    root->addSubview(tile);
    tile->item = ZelEndscreenItem{5, "Semi-final", std::nullopt, "https://img.example/5.jpg"};
    tile->compose();

    // The height drives this layout: 90 * 16 / 9 gives a picture 160 wide, and a gap of 4 puts the
    // title at 164, from where it runs to the right edge at 300. The frames must be current
    // without a separate layout call here.
    tile->activateConstraints(ZelEndscreenTileType::thumb);
    expectFrame(tile->imageView()->frame(), {0, 0, 160, 90});
    EXPECT_NEAR(tile->titleLabel()->frame().minX(), 164, 1e-6);
    EXPECT_NEAR(tile->titleLabel()->frame().maxX(), 300, 1e-6);
    EXPECT_NEAR(tile->titleLabel()->frame().minY(), 0, 1e-6);

    // Narrower than the picture and its gap: the title gives up the gap, never the picture.
    tile->setFrame({0, 0, 162, 90});
    // At 162 wide, a full gap would start the title at 164, outside the tile. The check therefore
    // asks only that the title does not begin before the picture's edge at 160.
    tile->layoutIfNeeded();
    EXPECT_GE(tile->titleLabel()->frame().minX(), tile->imageView()->frame().maxX() - 1e-6);

    // Now the width drives the layout: 160 * 9 / 16 gives a picture 90 high, and the title starts
    // right at y 90 with no gap and the full width.
    tile->setFrame({0, 0, 160, 200});
    tile->activateConstraints(ZelEndscreenTileType::default_);
    expectFrame(tile->imageView()->frame(), {0, 0, 160, 90});
    EXPECT_NEAR(tile->titleLabel()->frame().minY(), 90, 1e-6);
    EXPECT_NEAR(tile->titleLabel()->frame().width(), 160, 1e-6);
    EXPECT_LE(tile->titleLabel()->frame().maxY(), 200 + 1e-6);
    // The intrinsic height ends at the title's bottom edge, not at the 200 points the tile was
    // given, so an owner can size the tile to its content.
    EXPECT_NEAR(tile->intrinsicContentSize().height, tile->titleLabel()->frame().maxY(), 1e-6);
    EXPECT_NEAR(tile->intrinsicContentSize().width, 160, 1e-6);
}

TEST_F(ZelEndscreenTileTest, ComposeShowsWhatTheItemHas) {
    auto tile = ZelEndscreenTile::create({0, 0, 300, 90});
    // A long title may wrap to three lines and shrink to 0.75 of 16, that is 12 points.
    EXPECT_EQ(tile->titleLabel()->numberOfLines(), 3);
    EXPECT_DOUBLE_EQ(tile->titleLabel()->minimumScaleFactor(), 0.75);
    EXPECT_EQ(tile->titleLabel()->font().pointSize(), 16);
    EXPECT_EQ(tile->titleLabel()->textColor(), Color::whiteColor());

    struct Case {
        const char* name;
        std::optional<ZelEndscreenItem> item;
        std::optional<std::string> title;
        bool picture;
        std::string request;
    } cases[] = {
        {"picture and title", ZelEndscreenItem{5, "Final", {}, "https://img.example/5.jpg"},
         "Final", true, "https://img.example/5.jpg"},
        {"no picture", ZelEndscreenItem{6, "Semi", {}, ""}, "Semi", false, ""},
        {"picture path that is no URL", ZelEndscreenItem{7, "Quarter", {}, "not a url"}, "Quarter",
         false, ""},
        {"no title", ZelEndscreenItem{8, std::nullopt, {}, std::nullopt}, std::nullopt, false, ""},
        {"no item", std::nullopt, std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tile is reused and first filled with a title and a picture, so a compose() that
        // failed to clear an absent field would leave "Before" or the old image to be caught.
        tile->item = ZelEndscreenItem{5, "Before", {}, "https://img.example/5.jpg"};
        tile->compose();
        tile->item = c.item;
        tile->compose();
        EXPECT_EQ(tile->titleLabel()->text(), c.title);
        EXPECT_EQ(tile->imageView()->image() != nullptr, c.picture);
        // Requests are logged in order, so back() is the latest one. If the second compose()
        // skipped the loader, the URL from the first would still stand here.
        EXPECT_EQ(images->requests().back(), c.request);
    }
}

TEST_F(ZelEndscreenTileTest, CellIsFilledByItsTileWhichLeavesTouchesToTheCell) {
    auto cell = ZelEndscreenTileCollectionViewCell::create({0, 0, 200, 70});
    const auto& tile = cell->endscreenTile();
    EXPECT_EQ(tile->superview(), cell);
    // With interaction off, a touch on the tile falls through to the cell around it, which can
    // then handle the selection.
    EXPECT_FALSE(tile->isUserInteractionEnabled());
    cell->layoutIfNeeded();
    expectFrame(tile->frame(), {0, 0, 200, 70});
    EXPECT_FALSE(cell->item);
}
