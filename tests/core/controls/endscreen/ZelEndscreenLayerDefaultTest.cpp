/*
 * Tests how the default endscreen layer behaves: which related video becomes the next one, how the
 * countdown runs and ends, what taps do, and where the texts come from. The helper shown() builds
 * a laid-out layer whose replay, selection and dismissal callbacks write to one shared log, so a
 * test can check both what happened and in which order. Time moves just when a test advances the
 * simulated platform. Configurations are owned by the fixture and held weakly by the layer, which
 * lets a test make one disappear.
 */
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"

#include "EndscreenTestSupport.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/controls/endscreen/EndscreenLabel.hpp"
#include "zel/controls/endscreen/ZelEndscreenTileCollectionViewCell.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

using namespace zel;
using namespace zel::platform::ui;
using zel::test::endscreenConfig;
using Log = std::vector<std::string>;

namespace {

// Members are destroyed in reverse order, so the simulated platform, declared first, outlives the
// views and their timers. Layers stay in the root until the test ends, even when shown() is called
// again.
class ZelEndscreenLayerDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands in for pictures no test registers, so a tile without an image points to its path
        // and not to a missing registration.
        images->fallbackImage = Image::make({320, 180});
        ImageLoader::setShared(images);
    }
    void TearDown() override { ImageLoader::setShared(nullptr); }

    /// A layer in a 640 × 360 player (regular landscape, the list shown), composed from
    /// `config`, whose choices and dismissals go to `log`.
    std::shared_ptr<ZelEndscreenLayerDefault> shown(const std::shared_ptr<ZelPlayerConfig>& config,
                                                    Size size = {640, 360}) {
        configs.push_back(config); // the layer holds it weakly, as the player's
        auto layer = ZelEndscreenLayerDefault::create();
        root->addSubview(layer);
        layer->setFrame({{0, 0}, size});
        layer->setPlayerSizeClass(ZelSizeClass::create(size));
        config->endscreen()->delegate =
            std::make_shared<zel::test::RecordingEndscreenDelegate>(log);
        // The callbacks are attached before a test can advance the clock, so a countdown that runs
        // out is recorded from the start.
        config->endscreen()->onReplay = [this] { log->push_back("replay"); };
        layer->setConfig(config);
        layer->onDismiss = [this](ZelPlayerControlLayerOverlay&) { log->push_back("dismiss"); };
        // The list needs a layout pass before it can hand out cells, and taps need final frames.
        root->layoutIfNeeded();
        return layer;
    }

    static std::vector<std::int64_t> listIds(ZelEndscreenLayerDefault& layer) {
        std::vector<std::int64_t> ids;
        // A missing list and an empty one both give no ids here. Tests that must tell them apart
        // look at relatedItems() directly.
        for (const auto& item : layer.relatedItems().value_or(std::vector<ZelEndscreenItem>{}))
            ids.push_back(item.id);
        return ids;
    }

    zel::test::SimPlatform sim;
    std::shared_ptr<ImmediateImageLoader> images = std::make_shared<ImmediateImageLoader>();
    std::shared_ptr<View> root = View::create({0, 0, 1200, 900});
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<std::shared_ptr<ZelPlayerConfig>> configs;
};

} // namespace

TEST_F(ZelEndscreenLayerDefaultTest, NextVideoIsTheFirstAndTheListLeavesOutItsRepeats) {
    // The first 5 goes to the next-video tile, and the second is dropped from the list as the same
    // video, which leaves 6 and 7.
    auto config = endscreenConfig({5, 6, 5, 7});
    auto layer = shown(config);
    ASSERT_TRUE(layer->nextVideoTile()->item);
    EXPECT_EQ(layer->nextVideoTile()->item->id, 5);
    EXPECT_EQ(listIds(*layer), (std::vector<std::int64_t>{6, 7}));
    EXPECT_EQ(layer->relatedCollectionView()->numberOfItems(), 2u);
    auto cell = std::dynamic_pointer_cast<ZelEndscreenTileCollectionViewCell>(
        layer->relatedCollectionView()->cellForItem(1));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->item->id, 7);
    EXPECT_EQ(cell->endscreenTile()->titleLabel()->text(), "Video 7");

    // The ended video is the replay tile.
    ASSERT_TRUE(layer->replayTile()->item);
    EXPECT_EQ(layer->replayTile()->item->title, "Final: Team A vs Team B");
    EXPECT_EQ(layer->replayTile()->item->imagePath, "https://img.example/final.jpg");
    EXPECT_EQ(layer->backgroundColor(), Color::black());

    // A single item: the tile shows it and the list is empty; none: both empty.
    auto single = shown(endscreenConfig({9}));
    EXPECT_EQ(single->nextVideoTile()->item->id, 9);
    EXPECT_EQ(listIds(*single), std::vector<std::int64_t>{});
    auto none = shown(endscreenConfig({}));
    EXPECT_FALSE(none->nextVideoTile()->item);
    EXPECT_FALSE(none->relatedItems());
    // Fires the control's action directly, without a touch, so the result does not depend on
    // whether the empty tile could be hit.
    none->nextVideoTile()->sendActions(touchUpInside);
    EXPECT_TRUE(log->empty()) << "an empty next-video tile does nothing";
}

TEST_F(ZelEndscreenLayerDefaultTest, RelatedVideoWithoutPictureShowsItsTileWithoutOne) {
    auto config = endscreenConfig({5, 6, 7});
    (*config->endscreen()->related)[1].imagePath = std::nullopt;
    (*config->endscreen()->related)[2].imagePath = "no picture here";
    auto layer = shown(config);
    // The first video sits in the next-video tile, so list positions 0 and 1 hold related entries
    // 1 and 2, the ones altered above. One has no path at all, the other a text that gives no
    // picture.
    for (std::size_t item : {0u, 1u}) {
        auto cell = std::dynamic_pointer_cast<ZelEndscreenTileCollectionViewCell>(
            layer->relatedCollectionView()->cellForItem(item));
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->endscreenTile()->imageView()->image());
        EXPECT_EQ(cell->endscreenTile()->titleLabel()->text(), "Video " + std::to_string(6 + item));
    }
    EXPECT_TRUE(layer->nextVideoTile()->imageView()->image());
}

TEST_F(ZelEndscreenLayerDefaultTest, CountdownChoosesTheNextVideoWhenTimeRunsOut) {
    const std::string in = localized("PLAYER_MESSAGE_NEXT_ITEM_IN");
    // If the lookup just returned its key, the label comparison below would still match, so a real
    // text is required first.
    ASSERT_NE(in, "PLAYER_MESSAGE_NEXT_ITEM_IN");
    struct Case {
        double time;
        std::vector<std::string> shown; // at once, then after each second
    } cases[] = {
        {10.0, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        {3.0, {"3", "2", "1", "0"}},
        // A fraction never lands on zero: the countdown ends at the first tick at or below it.
        {2.5, {"2", "1", "0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // The log is shared by the cases, and the entries of the previous one would break the
        // emptiness check.
        log->clear();
        auto layer = shown(endscreenConfig({5, 6}, true, c.time));
        EXPECT_FALSE(layer->cancelButton()->isHidden());
        EXPECT_FALSE(layer->countdownLabel()->isHidden());
        // Each round checks the state first and then advances one second, so index 0 is the label
        // before any tick. With 3.0 the log is empty at 3, 2 and 1 and filled at 0. With 2.5 the
        // values 2.5, 1.5, 0.5 and -0.5 are cut to 2, 1, 0 and 0, and the choice comes with the
        // second 0.
        for (std::size_t tick = 0; tick < c.shown.size(); ++tick) {
            EXPECT_EQ(layer->countdownLabel()->text(), in + c.shown[tick]) << "tick " << tick;
            EXPECT_EQ(log->empty(), tick + 1 < c.shown.size()) << "tick " << tick;
            sim.advance(1.0);
        }
        EXPECT_EQ(*log, (Log{"select 5", "dismiss"}));
        EXPECT_TRUE(layer->cancelButton()->isHidden());
        EXPECT_TRUE(layer->countdownLabel()->isHidden());
        // A finished countdown leaves its timer in place but invalid, unlike a countdown that did
        // not start, where there is no timer at all.
        EXPECT_FALSE(layer->countdownTimer()->isValid());
        sim.advance(30.0);
        EXPECT_EQ(log->size(), 2u) << "chosen once";
    }
}

TEST_F(ZelEndscreenLayerDefaultTest, NoCountdownWithoutAUsableTime) {
    struct Case {
        const char* name;
        bool enabled;
        double time;
        std::vector<std::int64_t> related;
    } cases[] = {
        {"zero", true, 0.0, {5}},
        {"negative", true, -3.0, {5}},
        {"not enabled", false, 10.0, {5}},
        {"no next video", true, 10.0, {}},
        {"infinite", true, std::numeric_limits<double>::infinity(), {5}},
        {"not a number", true, std::numeric_limits<double>::quiet_NaN(), {5}},
    };
    // Each case spoils one condition and keeps the others usable. Infinity minus a second is still
    // infinity and NaN compares false with zero, so neither could count down to an end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = shown(endscreenConfig(c.related, c.enabled, c.time));
        EXPECT_FALSE(layer->countdownTimer());
        EXPECT_TRUE(layer->cancelButton()->isHidden());
        EXPECT_TRUE(layer->countdownLabel()->isHidden());
        sim.advance(20.0);
        EXPECT_TRUE(log->empty());
    }
}

TEST_F(ZelEndscreenLayerDefaultTest, HugeCountdownIsShownWithoutOverflow) {
    // The label prints the exact value of the double nearest to 1e30, far beyond the int64 maximum
    // of about 9.2e18, so the text cannot pass through an integer. Neighbouring doubles are about
    // 1.4e14 apart at this size, so subtracting a second changes nothing and the countdown keeps
    // running.
    auto layer = shown(endscreenConfig({5}, true, 1e30));
    const std::string in = localized("PLAYER_MESSAGE_NEXT_ITEM_IN");
    EXPECT_EQ(layer->countdownLabel()->text(), in + "1000000000000000019884624838656");
    sim.advance(3.0);
    EXPECT_TRUE(layer->countdownTimer()->isValid());
    EXPECT_TRUE(log->empty());
}

TEST_F(ZelEndscreenLayerDefaultTest, CancelStopsTheCountdownForGood) {
    auto layer = shown(endscreenConfig({5, 6}, true, 3));
    // Two of the three seconds are left at the tap, and the ten seconds below go well past them.
    sim.advance(1.0);
    TouchSimulator(root).tap(*layer->cancelButton());
    EXPECT_TRUE(layer->cancelButton()->isHidden());
    EXPECT_TRUE(layer->countdownLabel()->isHidden());
    sim.advance(10.0);
    root->layoutIfNeeded();
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(layer->cancelButton()->isHidden()) << "a layout pass does not bring it back";
}

TEST_F(ZelEndscreenLayerDefaultTest, ReplayRunsTheHandlerOnceAndEndsTheCountdown) {
    auto layer = shown(endscreenConfig({5, 6}, true, 3));
    TouchSimulator(root).tap(*layer->replayTile());
    // Replay does not go through onDismiss: the log has no "dismiss" entry after it.
    EXPECT_EQ(*log, Log{"replay"});
    sim.advance(10.0);
    EXPECT_EQ(*log, Log{"replay"}) << "the countdown never chooses afterwards";
}

TEST_F(ZelEndscreenLayerDefaultTest, ChoosingFromTheListTellsTheDelegateThenDismisses) {
    auto layer = shown(endscreenConfig({5, 6, 7}, true, 3));
    sim.advance(1.0);
    // Position 1 is video 7, because 5 is the next video and the list starts with 6.
    auto cell = layer->relatedCollectionView()->cellForItem(1);
    ASSERT_TRUE(cell);
    TouchSimulator(root).tap(*cell);
    EXPECT_EQ(*log, (Log{"select 7", "dismiss"}));
    // Two seconds of the countdown were left, so if it were still running it would add video 5 to
    // the log.
    sim.advance(10.0);
    EXPECT_EQ(log->size(), 2u) << "no second choice";

    // The next-video tile, and no delegate: still dismissed.
    log->clear();
    auto config = endscreenConfig({5});
    auto other = shown(config);
    // Removed after shown(), which installs one. The layer therefore has to look the delegate up
    // at the time of the choice.
    config->endscreen()->delegate = nullptr;
    TouchSimulator(root).tap(*other->nextVideoTile());
    EXPECT_EQ(*log, Log{"dismiss"});
}

TEST_F(ZelEndscreenLayerDefaultTest, TapsDoNothingOnceTheConfigurationIsGone) {
    auto layer = shown(endscreenConfig({5, 6}, true, 3));
    // Releases the last strong reference, so the layer's weak one expires while its views still
    // hold their items.
    configs.clear();
    layer->nextVideoTile()->sendActions(touchUpInside);
    layer->replayTile()->sendActions(touchUpInside);
    // Calls the list's selection handler directly, the third way to make a choice besides the two
    // tiles.
    layer->didSelectItem(*layer->relatedCollectionView(), 0);
    EXPECT_TRUE(log->empty());
    // The tile has its own copy of the item, so its title remains after the configuration is gone.
    EXPECT_EQ(layer->replayTile()->item->title, "Final: Team A vs Team B");
}

TEST_F(ZelEndscreenLayerDefaultTest, TextsComeFromCustomMessagesThenLocalisation) {
    auto config = endscreenConfig({5, 6});
    // Two of the four texts are overridden, so the other two must fall back to the localised ones
    // in the same layer. The messages are set before shown(), which hands the configuration to the
    // layer.
    config->customMessageProvider()->customMessages =
        std::map<std::string, std::string>{{"cancel", "Stop"}, {"nextVideo", "Up next"}};
    auto layer = shown(config);
    EXPECT_EQ(layer->cancelButton()->title(controlNormal), "Stop");
    EXPECT_EQ(layer->nextLabel()->textLabel()->text(), "Up next");
    EXPECT_EQ(layer->replayLabel()->textLabel()->text(), localized("PLAYER_MESSAGE_WATCH_AGAIN"));
    EXPECT_EQ(layer->relatedLabel()->textLabel()->text(),
              localized("PLAYER_MESSAGE_RELATED_VIDEOS"));
    EXPECT_NE(localized("PLAYER_MESSAGE_WATCH_AGAIN"), "PLAYER_MESSAGE_WATCH_AGAIN");
    EXPECT_EQ(layer->replayLabel()->separator()->backgroundColor(), Color::lightGray());
    EXPECT_EQ(layer->replayLabel()->textLabel()->font().pointSize(), 14);
}

// Every heading and the cancel title follow the configuration's custom message under the key
// the message provider maps them to, the replay heading ("replay") as the others; the empty
// key stands only for texts without a key of their own.
TEST_F(ZelEndscreenLayerDefaultTest, EachTextTakesTheCustomMessageOfItsOwnKey) {
    using Layer = ZelEndscreenLayerDefault;
    struct Case {
        const char* customKey;
        std::function<std::string(Layer&)> shownText;
    };
    // Used in two ways: the entry under test sets the custom message, and the others are read to
    // show that it did not spread to them.
    const std::vector<Case> cases = {
        {"replay", [](Layer& l) { return l.replayLabel()->textLabel()->text().value_or(""); }},
        {"nextVideo", [](Layer& l) { return l.nextLabel()->textLabel()->text().value_or(""); }},
        {"recommended",
         [](Layer& l) { return l.relatedLabel()->textLabel()->text().value_or(""); }},
        {"cancel", [](Layer& l) { return l.cancelButton()->title(controlNormal).value_or(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customKey);
        auto config = endscreenConfig({5, 6}, true, 3);
        config->customMessageProvider()->customMessages =
            std::map<std::string, std::string>{{c.customKey, "Host text"}};
        auto layer = shown(config);
        EXPECT_EQ(c.shownText(*layer), "Host text");
        for (const auto& other : cases) {
            // This compares pointers, not characters. It works because both loops walk the same
            // table, so an entry meets itself with the same pointer.
            if (other.customKey != c.customKey) {
                EXPECT_NE(other.shownText(*layer), "Host text") << other.customKey;
            }
        }
    }
    auto config = endscreenConfig({5, 6});
    config->customMessageProvider()->customMessages =
        std::map<std::string, std::string>{{"", "Any text"}};
    auto layer = shown(config);
    EXPECT_EQ(layer->replayLabel()->textLabel()->text(), localized("PLAYER_MESSAGE_WATCH_AGAIN"));
}

TEST_F(ZelEndscreenLayerDefaultTest, ResetEmptiesTheChoicesAndKeepsTheReplayTile) {
    auto layer = shown(endscreenConfig({5, 6, 7}, true, 3));
    layer->reset();
    EXPECT_FALSE(layer->onDismiss);
    // The fixture still owns the configuration, so an empty result means that reset() let go of
    // it, not that it expired.
    EXPECT_FALSE(layer->config());
    EXPECT_FALSE(layer->nextVideoTile()->item);
    EXPECT_FALSE(layer->relatedItems());
    EXPECT_TRUE(layer->cancelButton()->isHidden());
    EXPECT_TRUE(layer->replayTile()->item);
    // Longer than the three-second countdown, so a timer that survived the reset would have run
    // out by now.
    sim.advance(10.0);
    EXPECT_TRUE(log->empty());

    // The close button dismisses through the same handler, then resets.
    auto closed = shown(endscreenConfig({5}));
    TouchSimulator(root).tap(*closed->closeButton());
    // The entry shows that the handler ran before the reset cleared it; in the opposite order the
    // log would be empty.
    EXPECT_EQ(*log, Log{"dismiss"});
    EXPECT_FALSE(closed->config());
}
