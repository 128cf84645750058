/*
 * Tests the geometry of the default endscreen layer: which constraints and views are active for a
 * player size, and where the views end up. A test makes a layer with layer(), then calls resize(),
 * which sets the frame and the matching size class and forces a layout pass; positions are
 * meaningful after that call. Rectangles are read through in(), in the layer's own coordinates,
 * and visible() lists the views not hidden. The countdown influences which views show and is ended
 * by the thumb size, so several tests take a new layer per size.
 */
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"

#include "EndscreenTestSupport.hpp"
#include "zel/controls/endscreen/EndscreenLabel.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/LayoutGuide.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel;
using namespace zel::platform::ui;
using zel::test::endscreenConfig;
using SmartType = ZelSizeClass::SmartType;

namespace {

class ZelEndscreenLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ImageLoader::setShared(images); }
    void TearDown() override { ImageLoader::setShared(nullptr); }

    std::shared_ptr<ZelEndscreenLayerDefault> layer(std::vector<std::int64_t> related = {5, 6, 7},
                                                    bool countdown = true) {
        auto made = ZelEndscreenLayerDefault::create();
        root->addSubview(made);
        // The member owns the configuration of the newest layer alone. A further call releases the
        // previous one, while the earlier layer itself stays in the root.
        config = endscreenConfig(related, countdown, 10);
        made->setConfig(config);
        return made;
    }
    void resize(ZelEndscreenLayerDefault& layer, Size size) {
        layer.setFrame({{0, 0}, size});
        layer.setPlayerSizeClass(ZelSizeClass::create(size));
        // Requests a pass explicitly, so that one runs even if the new frame and size class equal
        // the old ones.
        layer.setNeedsLayout();
        root->layoutIfNeeded();
    }
    static Rect in(const ZelEndscreenLayerDefault& layer, const View& view) {
        // Converting from the view's own bounds gives comparable rectangles whichever parent a
        // view is placed in.
        return view.convertTo(view.bounds(), &layer);
    }
    static std::vector<std::string> visible(const ZelEndscreenLayerDefault& layer) {
        std::vector<std::string> names;
        // Names come out in table order, so the expected lists in the tests have to follow the
        // same order.
        const std::pair<const char*, ViewPtr> views[] = {
            {"list", layer.relatedCollectionView()}, {"next", layer.nextVideoTile()},
            {"replay", layer.replayTile()},          {"nextLabel", layer.nextLabel()},
            {"replayLabel", layer.replayLabel()},    {"countdown", layer.countdownLabel()},
            {"cancel", layer.cancelButton()},        {"relatedLabel", layer.relatedLabel()},
            {"replayButton", layer.replayButton()},  {"close", layer.closeButton()}};
        for (const auto& [name, view] : views)
            if (!view->isHidden())
                names.push_back(name);
        return names;
    }

    zel::test::SimPlatform sim;
    std::shared_ptr<ImmediateImageLoader> images = std::make_shared<ImmediateImageLoader>();
    std::shared_ptr<View> root = View::create({0, 0, 1200, 900});
    std::shared_ptr<ZelPlayerConfig> config;
};

// Compares with a small tolerance, because the layout arithmetic is done in floating point.
void expectRect(const Rect& actual, Rect expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-6);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

} // namespace

TEST_F(ZelEndscreenLayoutTest, OneSetPerSizeClassBuiltOnceNoneActiveForUnknown) {
    auto endscreen = layer();
    const auto& sets = endscreen->constraintsForSizeClassType();
    EXPECT_EQ(sets.size(), 6u);
    EXPECT_FALSE(sets.contains(SmartType::unknown));
    // Two pairs of size classes have equal sets, so a change to the constraints of one class of a
    // pair also belongs to the other.
    EXPECT_EQ(sets.at(SmartType::compactLandscape), sets.at(SmartType::smallLandscape));
    EXPECT_EQ(sets.at(SmartType::compactPortrait), sets.at(SmartType::regularPortrait));
    EXPECT_EQ(sets.at(SmartType::compactLandscape).size(), 7u + 29u);
    EXPECT_EQ(sets.at(SmartType::regularLandscape).size(), 7u + 29u + 8u);
    EXPECT_EQ(sets.at(SmartType::thumb).size(), 7u + 4u);

    // An empty player has the unknown class, for which there is no set. No constraint may be
    // active then, and the close button alone stays visible.
    resize(*endscreen, {0, 0});
    for (const auto& [type, constraints] : sets)
        for (const auto& c : constraints)
            EXPECT_FALSE(c->isActive());
    EXPECT_EQ(visible(*endscreen), std::vector<std::string>{"close"});

    // Every class shows its own views, and only those.
    struct Case {
        Size size;
        SmartType type;
        std::vector<std::string> views;
    } cases[] = {
        {{280, 160}, SmartType::thumb, {"replayButton", "close"}},
        {{400, 225},
         SmartType::compactLandscape,
         {"next", "replay", "nextLabel", "replayLabel", "countdown", "cancel", "close"}},
        {{640, 360},
         SmartType::regularLandscape,
         {"list", "next", "replay", "nextLabel", "replayLabel", "relatedLabel", "close"}},
        {{320, 700},
         SmartType::regularPortrait,
         {"list", "next", "replay", "nextLabel", "replayLabel", "relatedLabel", "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // A new layer per size keeps the countdown that the thumb case ends from affecting the
        // cases after it.
        auto fresh = layer();
        resize(*fresh, c.size);
        // Makes sure that the size really falls in the intended class before the views are judged.
        ASSERT_EQ(ZelSizeClass(c.size).smartType(), c.type);
        // Thumb ends the countdown: the later classes see none.
        if (c.type == SmartType::thumb) {
            EXPECT_FALSE(fresh->countdownTimer());
        } else if (c.type != SmartType::compactLandscape) {
            // The expected views of the regular classes leave out the countdown label and cancel
            // button, so the countdown is stopped first. A second pass then updates which views
            // are hidden.
            fresh->onStopCountdown();
            root->layoutIfNeeded();
        }
        EXPECT_EQ(visible(*fresh), c.views);
        const auto& own = fresh->constraintsForSizeClassType();
        for (const auto& [type, constraints] : own) {
            // Compares the contents of the sets, not their keys. For compactLandscape the
            // smallLandscape entry is equal, so its constraints count as active too.
            const bool active = constraints == own.at(c.type);
            for (const auto& constraint : constraints)
                EXPECT_EQ(constraint->isActive(), active) << int(type);
        }
    }
}

TEST_F(ZelEndscreenLayoutTest, CompactLandscapeColumns) {
    auto endscreen = layer();
    // The content splits into two halves centred on x = 100 and x = 300. Tiles 140 wide then run
    // from 30 to 170 and from 230 to 370. Vertically the labels end at 30 + 14 = 44, the tiles
    // span 52 to 189, and the cancel button spans 195 to 215, 10 above the bottom edge.
    resize(*endscreen, {400, 225});
    expectRect(endscreen->contentGuide()->layoutFrame(), {0, 0, 400, 225});
    expectRect(in(*endscreen, *endscreen->replayTile()), {100 - 70, 52, 140, 137});
    expectRect(in(*endscreen, *endscreen->nextVideoTile()), {300 - 70, 52, 140, 137});
    expectRect(in(*endscreen, *endscreen->replayLabel()), {30, 30, 140, 14});
    expectRect(in(*endscreen, *endscreen->nextLabel()), {230, 30, 140, 14});
    expectRect(in(*endscreen, *endscreen->cancelButton()), {370 - 70, 195, 70, 20});
    // The width follows the text, so the right edge and the top are checked instead. The right
    // edge lies 14 to the left of the cancel button, which starts at 300.
    const Rect countdown = in(*endscreen, *endscreen->countdownLabel());
    EXPECT_NEAR(countdown.maxX(), 300 - 14, 1e-6);
    EXPECT_NEAR(countdown.minY(), 195, 1e-6);
    EXPECT_GT(countdown.width(), 0) << "as wide as its text";
    EXPECT_EQ(endscreen->replayTile()->type, ZelEndscreenTileType::default_);
    EXPECT_EQ(endscreen->nextVideoTile()->type, ZelEndscreenTileType::default_);
}

TEST_F(ZelEndscreenLayoutTest, ContentIsCentredAtMost720By400) {
    struct Case {
        Size size;
        Rect content;
    } cases[] = {
        {{1024, 768}, {152, 184, 720, 400}},
        {{600, 300}, {0, 0, 600, 300}},
        {{320, 700}, {0, 150, 320, 400}},
    };
    // Each direction is limited separately. At 1024 x 768 both limits apply and the margins are
    // (1024 - 720) / 2 = 152 and (768 - 400) / 2 = 184. At 320 x 700 the height alone is cut,
    // leaving (700 - 400) / 2 = 150 above.
    for (const auto& c : cases) {
        auto endscreen = layer();
        resize(*endscreen, c.size);
        expectRect(endscreen->contentGuide()->layoutFrame(), c.content);
    }
}

TEST_F(ZelEndscreenLayoutTest, ThumbShowsTheReplayButtonAndEndsTheCountdown) {
    auto endscreen = layer();
    resize(*endscreen, {280, 160});
    // Centred in the player: (280 - 100) / 2 = 90 and (160 - 100) / 2 = 30.
    expectRect(in(*endscreen, *endscreen->replayButton()), {90, 30, 100, 100});
    EXPECT_FALSE(endscreen->countdownTimer());
    // Growing the player again must not bring the countdown back, although the configuration still
    // enables it.
    resize(*endscreen, {400, 225});
    EXPECT_TRUE(endscreen->countdownLabel()->isHidden());
    EXPECT_TRUE(endscreen->cancelButton()->isHidden());
    // Twice the configured ten seconds, so a timer left running would have ended within this time.
    sim.advance(20.0);
    EXPECT_FALSE(endscreen->nextVideoTile()->isHidden());
}

TEST_F(ZelEndscreenLayoutTest, RegularToCompactLandscapeHidesTheListAndSwitchesTiles) {
    auto endscreen = layer();
    resize(*endscreen, {640, 360});
    // The tile type is separate from the size class of the same name: regular landscape uses thumb
    // tiles, and compact landscape the default ones.
    EXPECT_EQ(endscreen->replayTile()->type, ZelEndscreenTileType::thumb);
    EXPECT_FALSE(endscreen->relatedCollectionView()->isHidden());
    const Rect list = in(*endscreen, *endscreen->relatedCollectionView());
    // The list keeps 10 from the sides and the bottom: 640 - 20 = 620 wide, and 192 + 158 = 350 of
    // 360.
    expectRect(list, {10, 192, 620, 158});
    resize(*endscreen, {400, 225});
    EXPECT_TRUE(endscreen->relatedCollectionView()->isHidden());
    EXPECT_TRUE(endscreen->relatedLabel()->isHidden());
    EXPECT_EQ(endscreen->replayTile()->type, ZelEndscreenTileType::default_);
    EXPECT_EQ(endscreen->nextVideoTile()->type, ZelEndscreenTileType::default_);
}

TEST_F(ZelEndscreenLayoutTest, ListItemsTakeAShareOfTheListWidth) {
    struct Case {
        Size size;
        double listWidth;
        double itemWidth;
        ZelEndscreenTileType tile;
    } cases[] = {
        {{520, 300}, 500, 500 / 4.5, ZelEndscreenTileType::default_},
        {{320, 700}, 300, 200, ZelEndscreenTileType::thumb},
    };
    // The list is 20 narrower than the player. A width of 500 is divided by 4.5, giving items of
    // about 111.1, while the portrait list of 300 has items of 200, two thirds of its width.
    for (const auto& c : cases) {
        auto endscreen = layer({5, 6, 7, 8});
        resize(*endscreen, c.size);
        const auto& list = endscreen->relatedCollectionView();
        EXPECT_NEAR(list->frame().width(), c.listWidth, 1e-6);
        EXPECT_NEAR(endscreen->relatedItemSize().width, c.itemWidth, 1e-6);
        EXPECT_NEAR(endscreen->relatedItemSize().height, list->frame().height(), 1e-6);
        EXPECT_GT(list->frame().height(), 0);
        EXPECT_LE(list->frame().height(), 160);
        auto cell = list->cellForItem(0);
        ASSERT_TRUE(cell);
        // The computed item size must also reach the cell, so the frame is checked as well as
        // relatedItemSize().
        EXPECT_NEAR(cell->frame().width(), c.itemWidth, 1e-6);
        // A second cell may be absent, so the spacing of 15 is checked just when there is one.
        if (auto next = list->cellForItem(1)) {
            EXPECT_NEAR(next->frame().minX() - cell->frame().maxX(), 15, 1e-6);
        }
    }
    // Portrait keeps the list at most 70 pt high.
    auto portrait = layer();
    resize(*portrait, {320, 700});
    EXPECT_NEAR(portrait->relatedCollectionView()->frame().height(), 70, 1e-6);
}

TEST_F(ZelEndscreenLayoutTest, ALayoutPassSettles) {
    auto endscreen = layer();
    resize(*endscreen, {640, 360});
    // Runs work that layout may have deferred. A pass that kept requesting another would leave the
    // layer marked or a second entry pending in the loop.
    sim.runUntilIdle();
    EXPECT_FALSE(endscreen->needsLayout());
    EXPECT_EQ(sim.loop().pendingCount(), 1u) << "only the countdown";
}
