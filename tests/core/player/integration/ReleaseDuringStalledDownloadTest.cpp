#include "zel/ZelPlatformServices.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zel;

namespace {

// What a host does: play a video whose configuration never arrives, release the player,
// drop its loop and leave the process, with the download still in flight. The shared loader
// is shut down at exit; everything the pending download held must already be let go, on the
// main thread, and nothing may touch what the exit has destroyed.
[[noreturn]] void releaseDuringAStalledDownloadAndExit() {
    auto loop = platform::GLibRunLoop::create();
    ZelPlatformServices services;
    services.mainLoop = loop;
    services.mediaBackend = platform::av::SimMediaBackend::create();
    ZelPlatformServices::install(std::move(services));
    // Left running at exit on purpose: the download must still be in flight then.
    test::LoopbackServer server;
    test::ScriptedReply stalled = test::ScriptedReply::withStatus(200, "{}");
    stalled.delaySeconds = 120;
    server.reply("GET", "/config.json", stalled);

    auto host = platform::ui::ViewController::create();
    auto window = platform::ui::Window::create();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto container = platform::ui::View::create();
    host->view()->addSubview(container);
    auto player = ZelPlayerBuilder::shared().createInlinePlayer(
        ZelPlayerConfigConvertible::fromString(server.url("/config.json")),
        ZelPlayer::ModeSettings::Inline(true, container, window), ZelPlayerRotation::create());
    std::weak_ptr<ZelPlayer> watch = player;
    player->start();
    if (!server.waitForRequests(1, 15.0))
        std::_Exit(3);

    bool released = false;
    player->release([&] { released = true; });
    player.reset();
    if (!loop->runUntil([&] { return released; }, 15.0))
        std::_Exit(4);
    // Not kept alive by the download it started.
    loop->runUntil([&] { return watch.expired(); }, 5.0);
    if (!watch.expired())
        std::_Exit(5);

    container.reset();
    window.reset();
    host.reset();
    // The host drops its loop and media backend, but leaves its HTTP loader to the exit.
    platform::av::MediaBackend::setShared(nullptr);
    platform::ui::Application::shared().reset();
    platform::RunLoop::setMain(nullptr);
    loop.reset();
    std::exit(0);
}

} // namespace

TEST(ReleaseAtExit, ReleasingDuringAStalledConfigurationDownloadThenExitingIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sanitizers abort on a finding, which ends the process with another status.
    EXPECT_EXIT(releaseDuringAStalledDownloadAndExit(), ::testing::ExitedWithCode(0), "");
}
