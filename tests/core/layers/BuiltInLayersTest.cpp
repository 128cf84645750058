/*
 * Tests the layers that come with the player: the video view that fades in, the ad container with
 * its spinner, and the dismiss button layer. The video view watches its player through a time
 * observer, and the first check that finds it playing starts the fade and ends the watch. Time
 * moves only through sim.advance(), so each step decides exactly how many checks and how much of
 * the fade have happened. The layer manager passes the player to the video view and detaches it on
 * reset.
 */
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelDismissLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/SimMediaFixture.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

constexpr const char* kVod = "https://media.test/vod.m3u8";

using ZelPlayerLayerViewTest = zel::test::SimMediaTest;

} // namespace

TEST_F(ZelPlayerLayerViewTest, FadesInOnceAtTheFirstCheckThatFindsThePlayerPlaying) {
    auto view = ZelPlayerLayerView::create();
    auto player = readyPlayer(kVod);
    view->setPlayer(player);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_TRUE(view->isWaitingForPlayback());
    sim.advance(2);
    EXPECT_EQ(view->alpha(), 0) << "a paused player shows nothing";

    player->play();
    // Long enough for the next check to come round, too short for the fade to end. The observer is
    // already gone at this point, so the fade cannot be started again by a later check.
    sim.advance(0.26);
    EXPECT_FALSE(view->isWaitingForPlayback());
    EXPECT_EQ(player->timeObserverCount(), 0u);
    EXPECT_EQ(view->alpha(), 1);
    // alpha() is the target value and jumps to 1 at once; presentation() is what the screen shows
    // while the animation runs.
    EXPECT_LT(view->presentation().alpha, 1) << "fading";
    sim.advance(0.34);
    EXPECT_EQ(view->presentation().alpha, 1);

    // Pausing and resuming would trigger a second fade if the view were still watching the player.
    player->pause();
    sim.advance(1);
    player->play();
    sim.advance(1);
    EXPECT_EQ(view->alpha(), 1) << "no second fade";
    EXPECT_FALSE(view->hasRunningAnimations());
}

TEST_F(ZelPlayerLayerViewTest, ANewPlayerEndsTheWaitForTheOldOne) {
    auto view = ZelPlayerLayerView::create();
    auto first = readyPlayer(kVod);
    auto second = readyPlayer(kVod);
    view->setPlayer(first);
    view->setPlayer(second);
    // If the first player's observer stayed, its playback would reveal the view while the second
    // player was still paused.
    EXPECT_EQ(first->timeObserverCount(), 0u);
    first->play();
    sim.advance(1);
    EXPECT_EQ(view->alpha(), 0);
    second->play();
    sim.advance(0.3);
    EXPECT_EQ(view->alpha(), 1);

    // Setting no player hides the view and ends the wait, unlike detachPlayer(), which keeps the
    // last picture.
    view->setPlayer(nullptr);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_FALSE(view->isWaitingForPlayback());
}

TEST_F(ZelPlayerLayerViewTest, HoldsTheLatestPictureOfItsPlayer) {
    auto view = ZelPlayerLayerView::create();
    EXPECT_FALSE(view->latestVideoFrame());
    auto player = readyPlayer(kVod);
    view->setPlayer(player);
    player->play();
    sim.advance(1.0);
    auto frame = view->latestVideoFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 16);
    // The frame carries the media time it belongs to. Comparing it with the player's clock, here
    // and after another second, shows that the view follows playback and does not hold its first
    // picture.
    EXPECT_DOUBLE_EQ(frame->time, player->currentTime());
    sim.advance(1.0);
    EXPECT_DOUBLE_EQ(view->latestVideoFrame()->time, player->currentTime());

    // Between sessions the last picture stays; a new player starts without one.
    view->detachPlayer();
    EXPECT_TRUE(view->latestVideoFrame());
    view->setPlayer(makePlayer());
    EXPECT_FALSE(view->latestVideoFrame());
}

TEST_F(ZelPlayerLayerViewTest, TheLayerManagerHandsThePlayerOverAndDetachesItOnReset) {
    auto manager = ZelLayerManager::create();
    auto player = readyPlayer(kVod);
    manager->updateWithPlayer(player);
    EXPECT_EQ(manager->playerLayerView()->player(), player);
    manager->reset();
    EXPECT_FALSE(manager->playerLayerView()->player());
    EXPECT_TRUE(manager->playerLayerView()->isWaitingForPlayback()) << "the check is untouched";
    // The wait survives the reset, but the view no longer has this player, so starting it must not
    // bring the view up.
    player->play();
    sim.advance(1);
    EXPECT_EQ(manager->playerLayerView()->alpha(), 0);
    manager->release();
}

TEST(ZelAdLayerTest, ContainerFillsTheLayerAndTheSpinnerIsCentredAndStopped) {
    zel::test::SimPlatform sim;
    auto ad = ZelAdLayer::create({0, 0, 400, 200});
    ad->layoutIfNeeded();
    EXPECT_EQ(ad->adContainer()->frame(), Rect(0, 0, 400, 200));
    EXPECT_EQ(ad->adContainer()->backgroundColor(), Color::clear());
    ASSERT_EQ(ad->subviews().size(), 2u);
    // The container is added first and the spinner second, so the spinner lies on top. The size
    // assertion above keeps the index within bounds.
    auto spinner = std::dynamic_pointer_cast<ActivityIndicatorView>(ad->subviews()[1]);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->center(), Point(200, 100));
    EXPECT_FALSE(spinner->isAnimating());
    // A stopped spinner is also hidden, so nothing stays visible over the ad between loads.
    EXPECT_TRUE(spinner->isHidden());
    ad->startLoadingAnimation();
    EXPECT_TRUE(spinner->isAnimating());
    ad->stopLoadingAnimation();
    EXPECT_FALSE(spinner->isAnimating());
    ad->addBackgroundColor();
    EXPECT_EQ(ad->backgroundColor(), Color::black());
    ad->removeBackgroundColor();
    EXPECT_EQ(ad->backgroundColor(), Color::clear());
}

TEST(ZelDismissLayerTest, TakesOnlyTouchesOnItsButtonAndActsOnce) {
    zel::test::SimPlatform sim;
    auto root = View::create({0, 0, 400, 300});
    auto below = Control::create();
    // This control fills the root and lies under the dismiss layer, so its tap count shows which
    // touches the layer lets through.
    root->addSubview(below);
    below->setFrame({0, 0, 400, 300});
    int belowTaps = 0, dismissals = 0;
    below->addAction([&](Control&, unsigned) { ++belowTaps; }, touchUpInside);
    auto layer = ZelDismissLayer::create([&] { ++dismissals; });
    root->addSubview(layer);
    // Otherwise the constraints derived from the autoresizing mask would conflict with the four
    // edges set here.
    layer->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({layer->topAnchor().constraintEqualTo(root->topAnchor()),
                                layer->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                layer->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
                                layer->trailingAnchor().constraintEqualTo(root->trailingAnchor())});
    root->setSafeAreaInsets({20, 0, 0, 30});
    root->layoutIfNeeded();
    const auto button = layer->subviews().front();
    // Insets of 20 at the top and 30 on the right plus a margin of 8 give x = 322 and y = 28.
    EXPECT_EQ(button->frame(), Rect(400 - 30 - 8 - 40, 20 + 8, 40, 40));
    EXPECT_EQ(layer->playerSizeClass()->smartType(), ZelSizeClass::SmartType::unknown);

    TouchSimulator touches(root);
    // This point is outside the button, so the layer passes the touch on to the control below.
    touches.tap({100, 200});
    EXPECT_EQ(belowTaps, 1);
    EXPECT_EQ(dismissals, 0);
    // The layer fills the root, so the button's frame, given in the layer's coordinates, also
    // serves as a tap position in the root. The second tap does nothing, yet the button still
    // takes it: the count below stays at 1.
    touches.tap(button->frame().center());
    touches.tap(button->frame().center());
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(belowTaps, 1);
}
