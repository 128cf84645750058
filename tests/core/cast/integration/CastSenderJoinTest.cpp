// A connection to a receiver that already plays the application's media joins it through the
// network sender and reports the casting start.
#include "zel/cast/ZelChromeCast.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/testing/cast/CastReceiverEmulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::cast;

namespace {

// Notes each callback by name in the order of arrival, so the test can wait for one while it runs
// the loop.
class Delegate : public ZelChromeCastConnectionDelegate {
public:
    std::vector<std::string> events;
    void sessionDidStart(ZelChromeCastConnection&,
                         const std::shared_ptr<ZelChromeCastSession>&) override {
        events.push_back("sessionDidStart");
    }
    void castingStarted(ZelChromeCastConnection&) override { events.push_back("castingStarted"); }
    void castingEnded(ZelChromeCastConnection&) override { events.push_back("castingEnded"); }
};

} // namespace

// The emulator plays its media before the sender connects, and the test issues no load. The
// casting start can therefore only come from joining what is already running.
TEST(CastSenderJoin, JoiningRunningMediaReportsTheCastingStart) {
    auto loop = platform::GLibRunLoop::create();
    // Installed before the library and the connection are created, and removed in the last step,
    // when no socket needs it any more.
    platform::RunLoop::setMain(loop);
    auto emulator = test::CastReceiverEmulator::start();
    ASSERT_TRUE(emulator);
    test::CastReceiverEmulator::Media media;
    media.playerState = "PLAYING";
    media.contentURL = "http://127.0.0.1:1/live.m3u8";
    media.live = true;
    emulator->runApplication("APP", media);
    sender::CastSenderSettings settings;
    // Without multicast only the static device below can be found, so waiting for exactly one
    // device does not depend on the network.
    settings.multicastDiscovery = false;
    auto library = std::make_shared<sender::CastSenderLibrary>(settings);
    CastLibrary::setShared(library);
    library->setStaticDevices({emulator->address() + ",Emulated TV"});
    ZelChromeCast::setupChromeCast("APP");
    auto context = CastContext::sharedInstance();
    // The device must have been found before index 0 is used below.
    ASSERT_TRUE(loop->runUntil([&] { return context->discoveryManager().deviceCount() == 1; }, 5));

    auto connection = ZelChromeCastConnection::make();
    auto delegate = std::make_shared<Delegate>();
    connection->setDelegate(delegate);
    ASSERT_TRUE(connection->connectWith(context->discoveryManager().device(std::size_t{0})));
    ASSERT_TRUE(loop->runUntil(
        [&] {
            return std::find(delegate->events.begin(), delegate->events.end(), "castingStarted") !=
                   delegate->events.end();
        },
        10));
    EXPECT_TRUE(connection->isCurrentlyCasting());
    // Joined, not launched again: the media the receiver played is still the same.
    EXPECT_EQ(emulator->typesOn("urn:x-cast:com.google.cast.receiver"),
              std::vector<std::string>{"GET_STATUS"});
    EXPECT_EQ(emulator->media()->mediaSessionID, 1);

    connection->disconnect();
    // The session ends while the loop runs, so this has to be awaited before the library and the
    // emulator are taken away.
    ASSERT_TRUE(loop->runUntil([&] { return !context->sessionManager().currentSession(); }, 5));
    connection.reset();
    // The makers and the shared library are static and outlive the test. They are set back to null
    // so that they do not carry over into the next one.
    ZelChromeCastConnection::setMaker(nullptr);
    ZelChromeCastPlaybackChannel::setMaker(nullptr);
    CastLibrary::setShared(nullptr);
    context.reset();
    emulator->stop();
    emulator.reset();
    // Pending socket operations need the loop to finish, so the main loop is cleared only after
    // this count reaches zero.
    EXPECT_TRUE(loop->runUntil([] { return sender::CastSocket::pendingOperations() == 0; }, 5));
    platform::RunLoop::setMain(nullptr);
}
