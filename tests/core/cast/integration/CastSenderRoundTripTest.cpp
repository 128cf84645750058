// A player plays a served HLS stream on the real pipeline, hands it over through the network
// sender to the receiver emulator, is driven there, and takes it back when the cast ends.
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/platform/net/HttpLoader.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/cast/CastReceiverEmulator.hpp"
#include "zel/testing/component/InlineHost.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::cast;

namespace {

// Remembers whether the player ever had an active media session.
class Active : public ZelPlayerObserver {
public:
    bool active = false;
    void zelPlayerDidChangeState(ZelPlayer&, const ZelPlayerState& state) override {
        // Combining with the old value keeps the flag set, so a wait that looks later cannot miss
        // a short active phase.
        active = active || state.isActiveMediaSession();
    }
};

} // namespace

// Follows one stream from local playback to the receiver and back. Each step waits for its effect
// before the next begins, because the sender, the emulator and the player all make progress only
// while waitUntil() runs.
TEST(CastSenderRoundTrip, HandsOverToTheReceiverAndBack) {
    // Declared first, so it is destroyed after everything else in the test, including the host and
    // the player that use the platform.
    test::GstTestPlatform gst(test::HlsTestMedia::folder());
    auto emulator = test::CastReceiverEmulator::start();
    ASSERT_TRUE(emulator);
    sender::CastSenderSettings settings;
    settings.multicastDiscovery = false;
    auto library = std::make_shared<sender::CastSenderLibrary>(settings);
    CastLibrary::setShared(library);
    library->setStaticDevices({emulator->address() + ",Emulated TV"});
    ZelChromeCast::setupChromeCast("APP");
    auto context = CastContext::sharedInstance();
    ASSERT_TRUE(context);

    auto config = ZelPlayerConfig::create(gst.server->url("/vod/index.m3u8"));
    config->playbackOptions()->autoplay = true;
    // The application object is shared by the process, so it is reset before the host window is
    // created and again at the end.
    platform::ui::Application::shared().reset();
    test::InlineHost host;
    auto observer = std::make_shared<Active>();
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        config, ZelPlayer::ModeSettings::Inline(true, host.container, host.window),
        ZelPlayerRotation::create());
    player->add(observer);
    player->start();
    // The session is fetched only after it was reported active, so that there is a running stream
    // to hand over.
    ASSERT_TRUE(gst.waitUntil([&] { return observer->active; }, 30));
    auto session = ZelPlayerTestPeer::mediaSession(*player);
    ASSERT_TRUE(session);
    // Kept to prove at the end that the very same controller is selected again, not merely another
    // local one.
    const auto local = session->selectedSessionController();
    ASSERT_TRUE(gst.waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }, 5));

    // The handover: the receiver loads the stream and plays it.
    ASSERT_TRUE(ZelChromeCastConnection::make()->connectWith(
        context->discoveryManager().device(std::size_t{0})));
    ASSERT_TRUE(gst.waitUntil([&] { return emulator->lastMedia("LOAD").has_value(); }, 10));
    // Seeing the load at the receiver does not yet mean that the session has switched its
    // controller, so the switch has its own wait.
    ASSERT_TRUE(gst.waitUntil(
        [&] {
            return std::dynamic_pointer_cast<ZelMediaSessionControllerChromeCast>(
                       session->selectedSessionController()) != nullptr;
        },
        10));
    auto cast = session->selectedSessionController();
    // rfind() with start position 0 can match only at the beginning, so this is a prefix check:
    // the URL sent to the receiver may have something appended.
    EXPECT_EQ(emulator->media()->contentURL.rfind(gst.server->url("/vod/index.m3u8"), 0), 0u)
        << emulator->media()->contentURL;
    ASSERT_TRUE(gst.waitUntil([&] { return emulator->media()->playerState == "PLAYING"; }, 10));

    // Commands reach the receiver.
    auto castSession = context->sessionManager().currentCastSession();
    ASSERT_TRUE(castSession);
    // The receiver's answer to the load is the status the commands act on.
    ASSERT_TRUE(gst.waitUntil(
        [&] { return castSession->remoteMediaClient()->mediaStatus().has_value(); }, 10));
    session->pause();
    ASSERT_TRUE(gst.waitUntil([&] { return emulator->media()->playerState == "PAUSED"; }, 10))
        << ::testing::PrintToString(emulator->typesOn("urn:x-cast:com.google.cast.media"));
    // Away from where the receiver stands, however long the stream played before the
    // handover: a seek within a second of the position is not sent.
    const double fraction = emulator->media()->currentTime < 10.0 ? 0.75 : 0.25;
    session->seek(fraction, nullptr, nullptr);
    ASSERT_TRUE(gst.waitUntil([&] { return emulator->lastMedia("SEEK").has_value(); }, 10));
    // With a length of 20 seconds the target is 15 for 0.75 and 5 for 0.25. From 4 seconds the
    // seek goes to 15, from 12 seconds to 5, and the distance is at least 5 seconds either way.
    EXPECT_NEAR(emulator->media()->currentTime, 20.0 * fraction, 1.0);

    // The receiver's application stops: the stream comes back to the device.
    emulator->stopApplication();
    ASSERT_TRUE(gst.waitUntil([&] { return session->selectedSessionController() == local; }, 10));
    EXPECT_FALSE(context->sessionManager().currentSession());

    bool released = false;
    // The release reports its end through the callback, which writes to a local variable. The
    // player is let go only after the wait for it.
    player->release([&] { released = true; });
    EXPECT_TRUE(gst.waitUntil([&] { return released; }, 5));
    // The player, the session and the cast controller are dropped before the shared library is
    // removed, so that none of these references outlasts it.
    player.reset();
    session.reset();
    cast.reset();
    ZelChromeCastConnection::setMaker(nullptr);
    ZelChromeCastPlaybackChannel::setMaker(nullptr);
    CastLibrary::setShared(nullptr);
    context.reset();
    emulator->stop();
    emulator.reset();
    // Open socket operations finish only while the platform runs, so this wait comes before
    // gst.stop().
    EXPECT_TRUE(gst.waitUntil([] { return sender::CastSocket::pendingOperations() == 0; }, 5));
    gst.stop();
    platform::HttpLoader::setShared(nullptr);
    platform::ui::Application::shared().reset();
}
