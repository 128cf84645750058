/*
 * Plays a stream from a local server in three successive players and then checks, through weak
 * pointers and counters, what outlives their release. Each cycle waits for playback to move, notes
 * weak references to the player's parts, and releases it. The final checks follow the teardown
 * order: objects and HTTP exchanges first, pipeline teardowns once the platform has stopped, and
 * last the loop's pending sources against a count taken before the first player.
 */
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/CountingHttpLoader.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zel;

namespace {

using zel::test::CountingHttpLoader;

} // namespace

// A few cycles of a player on the real platform (GLib loop, libcurl, GStreamer): once each is
// released, nothing it made stays behind: players, sessions, assets, layer managers, views,
// HTTP exchanges, pipelines, and the loop's blocks and timers.
TEST(ReleaseCycles, APlayerOnTheRealPlatformLeavesNothingBehind) {
    test::GstTestPlatform gst(test::HlsTestMedia::folder());
    auto& loop = *gst.loop;
    auto http = std::make_shared<CountingHttpLoader>();
    platform::HttpLoader::setShared(http);
    gst.server->reply("GET", "/config.json", 200,
                      R"({"videoid": 7, "streamUrl": ")" + gst.server->url("/vod/index.m3u8") +
                          R"(", "autoplay": true, "metaInformation": {}})");
    std::size_t baseline = 0;
    loop.runUntil(
        [&] {
            // Read while runUntil is waiting, so the count includes what the loop holds for the
            // wait itself. The last check reads it in the same way, which makes the two
            // comparable.
            baseline = loop.pendingCount();
            return true;
        },
        1.0);
    {
        auto host = platform::ui::ViewController::create();
        auto window = platform::ui::Window::create();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto container = platform::ui::View::create();
        container->setFrame({0, 0, 320, 180});
        host->view()->addSubview(container);

        // A weak pointer to const void takes an object of any type and does not keep it alive.
        std::vector<std::weak_ptr<const void>> made;
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            auto player = ZelPlayerBuilder::shared().createInlinePlayer(
                ZelPlayerConfigConvertible::fromString(gst.server->url("/config.json")),
                ZelPlayer::ModeSettings::Inline(true, container, window),
                ZelPlayerRotation::create());
            made.push_back(player);
            made.push_back(ZelPlayerTestPeer::layerManager(*player));
            player->start();
            // Release has to tear down a pipeline that is really running, hence the wait for a
            // position past half a second. The session and its state may still be null in early
            // turns, so both are tested first.
            ASSERT_TRUE(loop.runUntil(
                [&] {
                    auto session = ZelPlayerTestPeer::mediaSession(*player);
                    return session && session->state() && session->state()->isActive() &&
                           session->streamData()->positionSeconds() > 0.5f;
                },
                20.0));
            // Noted only now, because the session is there for certain once playback has been
            // seen.
            made.push_back(ZelPlayerTestPeer::mediaSession(*player));
            made.push_back(ZelPlayerTestPeer::mediaSession(*player)->asset());
            for (const auto& view : container->subviews())
                made.push_back(view);
            bool released = false;
            player->release([&] { released = true; });
            // The test drops its own reference before waiting, so the release must complete
            // without help from the caller.
            player.reset();
            ASSERT_TRUE(loop.runUntil([&] { return released; }, 10.0));
        }
        EXPECT_TRUE(loop.runUntil(
            [&] {
                return http->outstanding == 0 &&
                       std::all_of(made.begin(), made.end(),
                                   [](const auto& w) { return w.expired(); });
            },
            10.0));
        // Repeats part of the wait's condition, so that a timeout shows whether HTTP exchanges
        // were the cause.
        EXPECT_EQ(http->outstanding, 0);
        EXPECT_TRUE(container->subviews().empty());
    }
    gst.stop();
    EXPECT_EQ(platform::av::GstMediaBackend::pendingTeardownCount(), 0);
    // Only what the loop itself keeps for waiting is left: no block or timer of a player.
    EXPECT_TRUE(loop.runUntil([&] { return loop.pendingCount() <= baseline; }, 5.0))
        << loop.pendingCount() << " sources, " << baseline << " before";
    platform::HttpLoader::setShared(nullptr);
    platform::ui::Application::shared().reset();
}
