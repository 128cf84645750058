// A host shows the cast widgets while a player's stream plays on a simulated receiver: the
// viewer only taps.
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelChromeCastDefaultExpandedController.hpp"
#include "zel/cast/ZelChromeCastDefaultMiniController.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/cast/ZelChromeCastWidgetController.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/CastControllerParts.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

using namespace zel;
using namespace zel::platform::ui;

namespace {

// Leaves the channel maker that setupChromeCast installs in place, so loads and commands really
// reach the simulated receiver and can be checked there.
class CastWidgetEndToEndTest : public zel::test::PlayerTest {
protected:
    CastWidgetEndToEndTest() {
        ZelChromeCast::setupChromeCast("APP");
        tv = sim.cast().addDevice("tv", "Living room");
        platform::av::SimMediaScript script;
        script.duration = 100.0;
        backend->script(std::string(streamUrl) + "?dw=600", script);
        sim.runUntilIdle();
    }
    ~CastWidgetEndToEndTest() override {
        // The rule is a shared instance. A test that stops at a failed ASSERT while the expanded
        // controller is up would otherwise leave the flag set for the next test.
        ZelChromeCastRotationRule::sharedInstance()->isExpandedControllerPresented = false;
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
    }

    std::shared_ptr<platform::cast::SimReceiver> tv;
};

} // namespace

TEST_F(CastWidgetEndToEndTest, MiniAppearsExpandsClosesAndGoesWithTheCast) {
    // The host's screen: its content fills the window; the widgets push it up and present.
    auto content = host->view();
    // A copy taken before the widget exists; it is the measure for both the pushed-up and the
    // restored frame.
    const Rect screen = content->frame();
    // The widget is created before the player and the cast, so it has to pick up both from what
    // happens later.
    auto widget = ZelChromeCastWidgetController::create(ZelChromeCastWidgetSettings::create(
        ZelChromeCastMiniControllerSettings::pushUp(appWindow, content),
        ZelChromeCastExpandedControllerSettings::present()));
    EXPECT_EQ(widget->widgetState(), ZelChromeCastWidgetState::hidden);

    auto config = vodConfig();
    ZelPlayerConfigMetaData metaData;
    metaData.title = "Final";
    metaData.competition = "Cup";
    // Set on the configuration before the player is made from it. The same title is later expected
    // in both controllers, which shows that it travels with the stream.
    config->setMetaData(metaData);
    auto player = inlinePlayer(config);
    player->start();
    sim.advance(1.0);
    ASSERT_TRUE(player->state()->isActiveMediaSession()) << toString(*player->state());

    // The viewer casts: the receiver loads and plays, and the mini controller comes up.
    ASSERT_TRUE(ZelChromeCastConnection::make()->connectWith(tv->device()));
    sim.advance(1.0);
    ASSERT_EQ(tv->loads.size(), 1u);
    ASSERT_EQ(widget->widgetState(), ZelChromeCastWidgetState::mini);
    // The cast gives access to the default controller's parts. Holding this pointer to the end
    // also keeps the object alive, so a later controller cannot reuse its address.
    auto mini = std::dynamic_pointer_cast<ZelChromeCastDefaultMiniController>(
        widget->miniControllerInstance());
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->view()->superview(), appWindow);
    // The content gives up exactly the bar's height: a bar of 60 on a screen of 600 would leave
    // 540.
    EXPECT_EQ(content->frame().size.height, screen.size.height - mini->height());
    // Applies pending layout, so that the label has its final frame before it is tapped.
    appWindow->layoutIfNeeded();
    EXPECT_EQ(parts(*mini).titleLabel()->text(), "Final");
    EXPECT_EQ(parts(*mini).subtitleLabel()->text(), "Cup");
    EXPECT_EQ(parts(*mini).playPauseToggleButton()->multiState(),
              ZelMultistateButtonState::playing);

    // A tap on the bar opens the expanded controller over the host.
    TouchSimulator touches(appWindow);
    // The tap goes to a plain label and not to a button, which shows that the bar itself responds.
    touches.tap(*parts(*mini).titleLabel());
    sim.advance(1.0);
    ASSERT_EQ(widget->widgetState(), ZelChromeCastWidgetState::expanded);
    auto expanded = std::dynamic_pointer_cast<ZelChromeCastDefaultExpandedController>(
        widget->expandedControllerInstance());
    ASSERT_TRUE(expanded);
    // present() was given no view controller, so the widget has to find the host by itself.
    EXPECT_EQ(host->presentedViewController(), expanded);
    // The mini controller leaves the window and the content gets its full height back already
    // while the expanded one is open, not only when the cast ends.
    EXPECT_FALSE(mini->view()->superview());
    EXPECT_EQ(content->frame(), screen);
    EXPECT_EQ(parts(*expanded).deviceLabel()->text(), "Casting to Living room");
    EXPECT_EQ(parts(*expanded).titleLabel()->text(), "Final");
    // The rule answers false while the expanded controller is presented and true again once it is
    // closed, as checked further down.
    EXPECT_FALSE(ZelChromeCastRotationRule::sharedInstance()->execute());

    // Its play/pause button pauses the receiver.
    touches.tap(*parts(*expanded).playPauseToggleButton());
    sim.advance(1.0);
    EXPECT_EQ(tv->commands.back(), "pause");

    // Closing it brings a new mini controller back.
    touches.tap(*parts(*expanded).closeButton());
    sim.advance(1.0);
    EXPECT_EQ(widget->widgetState(), ZelChromeCastWidgetState::mini);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_TRUE(ZelChromeCastRotationRule::sharedInstance()->execute());
    ASSERT_TRUE(widget->miniControllerInstance());
    // The old controller is still held by `mini`, so different pointers prove that a new one was
    // made.
    EXPECT_NE(widget->miniControllerInstance(), mini);
    // The view is kept separately because the widget drops its controller when the cast ends, and
    // the check that the view left the window needs it after that.
    const auto secondMiniView = widget->miniControllerInstance()->view();
    EXPECT_EQ(secondMiniView->superview(), appWindow);

    // The receiver's application stops: the widgets go and the host's content is whole again.
    tv->endSession();
    sim.advance(1.0);
    EXPECT_EQ(widget->widgetState(), ZelChromeCastWidgetState::hidden);
    EXPECT_FALSE(widget->miniControllerInstance());
    EXPECT_EQ(content->frame(), screen);
    EXPECT_FALSE(secondMiniView->superview());
    // Counting the subviews also catches remains of the first mini controller, which the check on
    // the second view would miss.
    EXPECT_EQ(appWindow->subviews().size(), 1u) << "only the host's own view stays";
    releaseAndSettle(player);
}
