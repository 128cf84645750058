// The output-channel chooser: the AirPlay tile follows the audio route on the main loop, the
// tiles take their sizes from the idiom and the mode, the AirPlay tile brings up the route
// picker and the Chromecast icon presents the cast dialog.
#include "zel/controllayers/ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/VolumeView.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace zel;
using namespace zel::platform::ui;
using platform::av::AudioPortType;
using platform::av::AudioRoute;
using platform::av::AudioSession;
using platform::av::SimAudioSession;

namespace {

// Tests the chooser on its own, without a player. The application, the cast setup, the device
// idiom and the audio session are shared by the whole process, so the fixture resets the
// application around each test and the destructor sets the idiom back to phone.
class ChooserTest : public ::testing::Test {
protected:
    ChooserTest() {
        Application::shared().reset();
        // Casting is set up before a test creates its chooser, and the work this queues on the
        // main loop is finished first, so it cannot mix with what the test checks.
        ZelChromeCast::setupChromeCast("APP");
        sim.runUntilIdle();
    }
    ~ChooserTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
        platform::ui::Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::phone);
        Application::shared().reset();
    }
    // Keeps the ports in the given order, which matters because the tile looks at the first
    // output. An empty list gives a route without outputs.
    static AudioRoute route(std::vector<AudioPortType> ports) {
        AudioRoute r;
        for (auto p : ports)
            r.outputs.push_back({p, "Port"});
        return r;
    }
    // Sets the frame by hand and lays the chooser out at once, so tile frames can be read right
    // away. The chooser is not added to a window or another view.
    std::shared_ptr<ZelPlayerControlLayerOverlayExternalPlaybackChannels>
    laidOut(ZelPlayerModeState state, Size size = {375, 211}) {
        auto chooser = ZelPlayerControlLayerOverlayExternalPlaybackChannels::create(state);
        chooser->setFrame({{0, 0}, size});
        chooser->layoutIfNeeded();
        return chooser;
    }

    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's body, so both can rely on the simulated main loop.
    zel::test::SimPlatform sim;
};

} // namespace

TEST_F(ChooserTest, TheAirPlayTileFollowsTheRouteOnTheMainLoop) {
    struct Case {
        const char* name;
        std::vector<AudioPortType> outputs;
        PlayerChannelState state;
    };
    // The cases run on one tile, so their order counts: each connected state follows an available
    // one and has to be reached anew. HDMI followed by AirPlay gives available, as only AirPlay in
    // first place counts as connected.
    const std::vector<Case> cases{
        {"speaker", {AudioPortType::builtInSpeaker}, PlayerChannelState::available},
        {"AirPlay first",
         {AudioPortType::airPlay, AudioPortType::hdmi},
         PlayerChannelState::connected},
        {"AirPlay second",
         {AudioPortType::hdmi, AudioPortType::airPlay},
         PlayerChannelState::available},
        {"no output", {}, PlayerChannelState::available},
        {"AirPlay again", {AudioPortType::airPlay}, PlayerChannelState::connected},
    };
    auto chooser = laidOut(ZelPlayerModeState::inline_);
    const auto tile = chooser->airPlayView();
    EXPECT_EQ(tile->state(), PlayerChannelState::available);
    EXPECT_EQ(tile->actionButton()->tintColor(), Color::whiteColor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimAudioSession::shared()->simulateRouteChange(route(c.outputs));
        sim.runUntilIdle();
        EXPECT_EQ(tile->state(), c.state);
        EXPECT_EQ(tile->actionButton()->tintColor(), tint(c.state));
    }
    // The loop compares the tile with tint() itself, so two of its colours are also pinned to
    // fixed values here.
    EXPECT_EQ(tint(PlayerChannelState::connected), Color::systemBlue());
    EXPECT_EQ(tint(PlayerChannelState::unAvailable), Color::lightGray());

    // A change announced on another thread reaches the tile only on the main loop.
    SimAudioSession::shared()->simulateRouteChange(route({AudioPortType::builtInSpeaker}));
    sim.runUntilIdle();
    // The shared session is replaced by one that already reports AirPlay. The former one still
    // reports the speaker, so a connected tile must have read the new session.
    AudioSession::setShared(nullptr);
    auto airPlay = std::make_shared<SimAudioSession>();
    airPlay->simulateRouteChange(route({AudioPortType::airPlay}));
    AudioSession::setShared(airPlay);
    // join() makes sure the notification has been posted before the tile is checked. The tile is
    // still available at that point, and changes only when runUntilIdle lets the main loop work.
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(
            {AudioSession::kRouteChangeNotification, nullptr, {}});
    }).join();
    EXPECT_EQ(tile->state(), PlayerChannelState::available);
    sim.runUntilIdle();
    EXPECT_EQ(tile->state(), PlayerChannelState::connected);
}

// Only a phone in inline mode gets the small tile of 64 x 100; the other three combinations share
// 104 x 140.
TEST_F(ChooserTest, TileSizesByIdiomAndMode) {
    struct Case {
        UserInterfaceIdiom idiom;
        ZelPlayerModeState state;
        Size tile;
    };
    const std::vector<Case> cases{
        {UserInterfaceIdiom::phone, ZelPlayerModeState::inline_, {64, 100}},
        {UserInterfaceIdiom::phone, ZelPlayerModeState::fullscreen, {104, 140}},
        {UserInterfaceIdiom::pad, ZelPlayerModeState::inline_, {104, 140}},
        {UserInterfaceIdiom::pad, ZelPlayerModeState::fullscreen, {104, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.idiom)) + " " +
                     std::to_string(static_cast<int>(c.state)));
        // The idiom is set before the chooser is made and laid out, so the sizes of each round
        // belong to that round's device.
        platform::ui::Device::current().setUserInterfaceIdiom(c.idiom);
        auto chooser = laidOut(c.state, {500, 300});
        for (const auto& tile : {chooser->airPlayView(), chooser->chromeCastView()}) {
            ASSERT_TRUE(tile);
            EXPECT_DOUBLE_EQ(tile->frame().width(), c.tile.width);
            EXPECT_DOUBLE_EQ(tile->frame().height(), c.tile.height);
            EXPECT_DOUBLE_EQ(tile->frame().midY(), 150);
        }
        // The centres are multiples of half the width, 250: the tiles sit at 150 and 350, equally
        // far from the middle. At 104 points wide they cover 98 to 202 and 298 to 402, so even the
        // large tiles do not overlap.
        EXPECT_DOUBLE_EQ(chooser->airPlayView()->frame().midX(), 250 * 0.6);
        EXPECT_DOUBLE_EQ(chooser->chromeCastView()->frame().midX(), 250 * 1.4);
    }
    // A mode change while open resizes the tiles.
    platform::ui::Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::phone);
    // A phone is needed here, because on a pad both modes give the same size and a missed change
    // would go unnoticed. The height grows from 100 to 140 once the chooser is laid out again.
    auto chooser = laidOut(ZelPlayerModeState::inline_, {500, 300});
    chooser->playerModeDidChange(ZelPlayerModeState::fullscreen);
    chooser->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(chooser->airPlayView()->frame().height(), 140);
}

TEST_F(ChooserTest, AirPlayOpensTheRoutePickerAndTheCastIconTheDialog) {
    int pickers = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        VolumeView::routePickerPresentedNotification, nullptr,
        [&](const platform::Notification&) { ++pickers; });
    // The cast dialog is expected on this window's root controller. The chooser stays outside the
    // window, so the presenter cannot be found through the chooser's own superviews.
    auto window = Window::create();
    auto root = ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto chooser = laidOut(ZelPlayerModeState::inline_);

    // The disc and the icon of the AirPlay tile both bring up the picker, which makes two
    // notifications.
    chooser->airPlayView()->backgroundView()->sendActions(touchUpInside);
    chooser->airPlayView()->actionButton()->sendActions(touchUpInside);
    EXPECT_EQ(pickers, 2);
    EXPECT_EQ(chooser->subviews().size(), 3u) << "the volume view came and went";

    // The Chromecast tile stays unavailable: its disc does nothing, its icon is a cast button.
    const auto cast = chooser->chromeCastView();
    EXPECT_EQ(cast->state(), PlayerChannelState::unAvailable);
    // The icon stays white although tint() gives light gray for an unavailable tile, since this
    // icon can still be pressed.
    EXPECT_EQ(cast->actionButton()->tintColor(), Color::whiteColor());
    cast->backgroundView()->sendActions(touchUpInside);
    // The main loop runs before the check, so a dialog that was merely delayed would be seen here
    // as well.
    sim.runUntilIdle();
    EXPECT_FALSE(root->presentedViewController());
    cast->actionButton()->sendActions(touchUpInside);
    sim.runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ZelChromeCastDefaultDialogController>(
        root->presentedViewController()));
    EXPECT_TRUE(chooser->chromecastButton()) << "the hidden cast button exists";
    // The button has no superview, so it is never drawn and cannot be touched; the chooser merely
    // holds on to it.
    EXPECT_FALSE(chooser->chromecastButton()->superview());
}
