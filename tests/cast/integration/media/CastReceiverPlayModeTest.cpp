// The receiver emulator in play mode: what the sender loads really plays on the GStreamer
// backend, and the receiver reports the player's true state and position.
#include "zel/platform/cast/CastChannel.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/cast/CastReceiverEmulator.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::cast;

// GLib's library constructor keeps one 16 KiB block for the life of the process (reached through
// _dl_init) once GStreamer is loaded; it is no leak of ours. The full unwind lets the
// suppression see that frame.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

// Keeps the messages of its namespace in order of arrival, so back() is the newest one.
class Positions : public CastChannel {
public:
    Positions() : CastChannel("urn:x-cast:zelpy.streamPositionData") {}
    std::vector<std::string> received;
    void didReceiveTextMessage(const std::string& message) override { received.push_back(message); }
};

} // namespace

TEST(CastReceiverPlayMode, PlaysWhatIsLoadedAndReportsIt) {
    zel::test::GstTestPlatform gst(zel::test::HlsTestMedia::folder());
    zel::test::CastReceiverEmulator::Options options;
    options.playMode = true;
    auto emulator = zel::test::CastReceiverEmulator::start(options);
    ASSERT_TRUE(emulator);
    sender::CastSenderSettings settings;
    // With multicast off, discovery has the one static address given below to work from, so a
    // device count of 1 means the emulator was found.
    settings.multicastDiscovery = false;
    auto library = std::make_shared<sender::CastSenderLibrary>(settings);
    // The library is installed as the shared one before the context is created, and is taken out
    // again at the end so that this process-wide state does not outlast the test.
    CastLibrary::setShared(library);
    library->setStaticDevices({emulator->address()});
    ASSERT_TRUE(CastContext::setSharedInstance(CastOptions{{"APP"}, false}));
    auto context = CastContext::sharedInstance();
    context->discoveryManager().startDiscovery();
    ASSERT_TRUE(gst.waitUntil([&] { return context->discoveryManager().deviceCount() == 1; }, 5));
    auto& sessions = context->sessionManager();
    ASSERT_TRUE(sessions.startSession(context->discoveryManager().device(std::size_t{0})));
    ASSERT_TRUE(gst.waitUntil([&] { return sessions.currentCastSession() != nullptr; }, 10));
    auto session = sessions.currentCastSession();
    auto positions = std::make_shared<Positions>();
    // The channel joins the session before anything is loaded, so position messages are collected
    // from the start of playback.
    session->addChannel(positions);
    auto client = session->remoteMediaClient();

    MediaInformation information;
    information.contentURL = Url::parse(gst.server->url("/vod/index.m3u8"));
    information.contentType = "application/x-mpegURL";
    information.streamDuration = 20;
    MediaLoadOptions load;
    // Playback starts at 2 and the wait below asks for more than 3.0. A receiver that only echoed
    // the requested start position would stay at 2 and run into the time limit.
    load.playPosition = 2;
    client->loadMedia(information, load);
    const auto playingPast = [&](double seconds) {
        // The status is read afresh on each poll, and it is tested first because there may be none
        // yet.
        const auto& status = client->mediaStatus();
        return status && status->playerState == MediaPlayerState::playing &&
               status->streamPosition > seconds;
    };
    // The position the receiver reports moves with its player.
    ASSERT_TRUE(gst.waitUntil([&] { return playingPast(3.0); }, 30));
    // This has to be a fatal assertion, as back() on an empty vector is undefined.
    ASSERT_TRUE(gst.waitUntil([&] { return !positions->received.empty(); }, 5));
    // The search runs on the raw text, so it also depends on there being no space after the colon.
    EXPECT_NE(positions->received.back().find("\"type\":\"vod\""), std::string::npos);

    // The call alone proves nothing about the receiver; the wait that follows looks for the paused
    // state in the reported status.
    client->pause();
    ASSERT_TRUE(gst.waitUntil(
        [&] {
            return client->mediaStatus() &&
                   client->mediaStatus()->playerState == MediaPlayerState::paused;
        },
        10));

    sessions.endSessionAndStopCasting(true);
    ASSERT_TRUE(gst.waitUntil([&] { return !emulator->runningApplication(); }, 10));
    // The test's own references go first, then the shared library and the context. The emulator is
    // stopped after them. `sessions` refers into the context and is not used past this point.
    session.reset();
    client.reset();
    CastLibrary::setShared(nullptr);
    context.reset();
    emulator->stop();
    emulator.reset();
    // Checked while the GStreamer platform still runs, since its waitUntil() does the waiting;
    // gst.stop() therefore comes last.
    EXPECT_TRUE(gst.waitUntil([] { return sender::CastSocket::pendingOperations() == 0; }, 5));
    gst.stop();
}
