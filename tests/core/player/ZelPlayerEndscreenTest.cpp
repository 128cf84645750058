/*
 * Plays whole players to the end of a video on simulated time and checks what follows: the
 * endscreen layer, its replay and next-video tiles, its countdown, and how it lets go of the
 * player. The tests build a configuration with endingConfig, start a player and call playToEnd;
 * the endscreen helper then fetches the layer, or null when none is stacked. Choices, whether
 * tapped or made by the countdown, come back through the shared delegate, whose recorded ids show
 * that the host was told.
 */
#include "zel/config/ZelEndscreen.hpp"
#include "zel/controls/endscreen/ZelEndscreenLayerDefault.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/player/ZelPlayerRegistry.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

using namespace zel;
using zel::test::PlayerTest;

namespace {

class Chosen : public ZelEndscreenDelegate {
public:
    // Keeps the ids in call order, so comparing with a one-element list checks both which item was
    // chosen and that it was reported once.
    void endscreenDidSelectItem(ZelEndscreen&, const ZelEndscreenItem& item) override {
        ids.push_back(item.id);
    }
    std::vector<std::int64_t> ids;
};

class PlayerEndscreenTest : public PlayerTest {
protected:
    std::shared_ptr<ZelPlayerConfig> endingConfig(bool enabled = true) {
        auto config = vodConfig();
        config->endscreen()->isEnabled = enabled;
        // The first item is the one the next-video tile offers, so the choices in these tests
        // yield 5, not 6.
        config->endscreen()->related =
            std::vector<ZelEndscreenItem>{{5, "Semi-final 1", {}, {}}, {6, "Semi-final 2", {}, {}}};
        config->endscreen()->delegate = chosen;
        return config;
    }
    /// Plays the 20 s video to its end and lets the endscreen fade in.
    void playToEnd(const std::shared_ptr<ZelPlayer>& player) {
        sim.runUntilIdle();
        // 25 s covers the 20 s video with room for loading; the extra second at the end is for the
        // fade.
        sim.advance(25.0);
        ASSERT_TRUE(ZelPlayerTestPeer::mediaSession(*player));
        ASSERT_TRUE(ZelPlayerTestPeer::mediaSession(*player)->state()->isCompleted());
        sim.advance(1.0);
    }
    static std::shared_ptr<ZelEndscreenLayerDefault> endscreen(const ZelPlayer& player) {
        if (!ZelPlayerTestPeer::layerManager(player))
            return nullptr;
        auto views = ZelPlayerTestPeer::layerManager(player)->layers(ZelLayerType::endscreen);
        if (!views || views->empty())
            return nullptr;
        // Takes the last layer of the type; the cast gives null if it is another kind of layer.
        return std::dynamic_pointer_cast<ZelEndscreenLayerDefault>(views->back());
    }

    std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
};

} // namespace

TEST_F(PlayerEndscreenTest, CompletedInlineVideoShowsTheEndscreenThatReplaysAndChooses) {
    auto config = endingConfig();
    auto player = inlinePlayer(config);
    player->start();
    playToEnd(player);
    auto layer = endscreen(*player);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->config(), config);
    EXPECT_DOUBLE_EQ(layer->alpha(), 1.0);
    EXPECT_EQ(layer->nextVideoTile()->item->id, 5);
    EXPECT_TRUE(player->state()->isActiveMediaSession()) << "the player state stays";
    EXPECT_EQ(layer->playerSizeClass()->smartType(), ZelSizeClass::SmartType::compactLandscape);

    // Watching again: the layer goes, the video starts over from the beginning.
    layer->replayTile()->sendActions(platform::ui::touchUpInside);
    sim.advance(1.0);
    EXPECT_FALSE(endscreen(*player));
    EXPECT_TRUE(ZelPlayerTestPeer::mediaSession(*player)->state()->isActive());
    EXPECT_TRUE(ZelPlayerTestPeer::mediaSession(*player)->streamData()->isVideoPlaying());
    // One second after the tap a restarted video is near 1 s, while one left at its end would
    // still be near 20 s.
    EXPECT_LT(ZelPlayerTestPeer::mediaSession(*player)->streamData()->positionSeconds(), 2.0);

    // The second end: choosing the next video tells the host and takes the layer away.
    sim.advance(25.0);
    auto second = endscreen(*player);
    ASSERT_TRUE(second);
    // The test still holds the first layer, so its address cannot be reused and the comparison
    // proves that a new one was built.
    EXPECT_NE(second, layer);
    second->nextVideoTile()->sendActions(platform::ui::touchUpInside);
    sim.advance(1.0);
    EXPECT_EQ(chosen->ids, std::vector<std::int64_t>{5});
    EXPECT_FALSE(endscreen(*player));
    EXPECT_TRUE(player->state()) << "an inline player stays";
    releaseAndSettle(player);
}

TEST_F(PlayerEndscreenTest, CountdownOnAnInlinePlayerChoosesByItself) {
    auto config = endingConfig();
    config->endscreen()->isCountdownEnabled = true;
    // Longer than the end takes to be seen here.
    config->endscreen()->countdown = 30;
    auto player = inlinePlayer(config);
    player->start();
    playToEnd(player);
    ASSERT_TRUE(endscreen(*player));
    EXPECT_TRUE(chosen->ids.empty());
    // At most about 6 s of the countdown ran inside playToEnd, so nothing was chosen yet; 30 s
    // more carries it past its end without a tap.
    sim.advance(30.0);
    EXPECT_EQ(chosen->ids, std::vector<std::int64_t>{5});
    EXPECT_FALSE(endscreen(*player));
    releaseAndSettle(player);
}

TEST_F(PlayerEndscreenTest, DisabledEndscreenShowsNothing) {
    auto player = inlinePlayer(endingConfig(false));
    player->start();
    playToEnd(player);
    // Expects no list for this type at all, not merely an empty one.
    EXPECT_FALSE(ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::endscreen));
    releaseAndSettle(player);
}

TEST_F(PlayerEndscreenTest, ChoosingOnAPresentationPlayerReleasesIt) {
    auto config = endingConfig();
    auto player = ZelPlayerBuilder::shared().createPresentationPlayer(
        config, host, ZelPlayerModeSettingsPresentation{}, rotation);
    player->add(observer);
    player->start();
    playToEnd(player);
    auto layer = endscreen(*player);
    ASSERT_TRUE(layer);
    layer->nextVideoTile()->sendActions(platform::ui::touchUpInside);
    sim.advance(1.0);
    EXPECT_EQ(chosen->ids, std::vector<std::int64_t>{5});
    // Unlike the inline player above, which keeps its state after a choice, this one is torn down
    // by it.
    EXPECT_FALSE(player->state()) << "released";
    EXPECT_EQ(ZelPlayerRegistry::sharedInstance().count(), 0u);
    // The test's own reference keeps the layer alive, so the missing configuration comes from a
    // reset and not from destruction.
    EXPECT_FALSE(layer->config()) << "the layer was reset";
}

TEST_F(PlayerEndscreenTest, AConfigurationTheHostKeepsHoldsNoReleasedPlayer) {
    auto config = endingConfig();
    std::weak_ptr<ZelPlayer> weak;
    {
        auto player = inlinePlayer(config);
        weak = player;
        player->start();
        playToEnd(player);
        ASSERT_TRUE(config->endscreen()->onReplay);
        releaseAndSettle(player);
    }
    sim.advance(1.0);
    EXPECT_TRUE(weak.expired());
    // The configuration outlives the player here, so the callback stored in it must neither keep
    // the player alive nor rely on it still existing.
    config->endscreen()->onReplay(); // the player is gone: nothing happens
}
