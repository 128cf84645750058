/*
 * Installs sets of platform services and checks what the process-wide accessors, such as
 * RunLoop::main() and HttpLoader::shared(), answer before, during and after. Without a service its
 * accessor throws std::logic_error, and uninstall brings that state back. The accessors are shared
 * by all tests here, so each one finishes with an uninstall to leave nothing behind for the next.
 * Later tests follow the audio session that depends on the media backend, closures posted with no
 * main loop, and the order in which uninstall takes things down.
 */
#include "zel/ZelPlatformServices.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/ads/VastClient.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"
#include "zel/testing/platform/ads/ScriptedAds.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zel {
namespace {

using namespace platform;

struct Service {
    const char* name;
    // Erasing the type to shared_ptr<void> lets unrelated services share one table and be compared
    // by pointer. An exception from the accessor passes straight through.
    std::function<std::shared_ptr<void>()> installed;
};

// Every service answers the same way: the one installed, or an error while there is none.
const std::vector<Service>& services() {
    // Built once, but each lambda asks its accessor anew when called, so the same table serves
    // before and after an install.
    static const std::vector<Service> all{
        {"main loop", [] { return std::shared_ptr<void>(RunLoop::main()); }},
        {"HTTP loader", [] { return std::shared_ptr<void>(HttpLoader::shared()); }},
        {"media backend", [] { return std::shared_ptr<void>(av::MediaBackend::shared()); }},
        {"ads backend", [] { return std::shared_ptr<void>(ads::AdsBackend::shared()); }},
        {"cast library", [] { return std::shared_ptr<void>(cast::CastLibrary::shared()); }},
    };
    return all;
}

void expectAllAbsent() {
    for (const auto& service : services())
        EXPECT_THROW(service.installed(), std::logic_error) << service.name;
}

TEST(ZelPlatformServices, EveryServiceIsAbsentUntilInstalledAndAgainAfterUninstall) {
    // Makes the starting point independent of whatever ran earlier in the process.
    ZelPlatformServices::uninstall();
    expectAllAbsent();

    auto loop = VirtualRunLoop::create();
    ZelPlatformServices given{
        loop, std::make_shared<FakeHttpLoader>(loop), av::SimMediaBackend::create(),
        std::make_shared<ads::ScriptedAdsBackend>(), std::make_shared<cast::SimCastLibrary>()};
    // Must keep the order of services(), since the loop below compares by index: entry 2 is the
    // media backend in both.
    const std::vector<std::shared_ptr<void>> expected{
        given.mainLoop, given.httpLoader, given.mediaBackend, given.adsBackend, given.castLibrary};
    ZelPlatformServices::install(given);
    for (std::size_t i = 0; i < services().size(); ++i)
        EXPECT_EQ(services()[i].installed(), expected[i]) << services()[i].name;

    ZelPlatformServices::uninstall();
    expectAllAbsent();
}

TEST(ZelPlatformServices, EmptyFieldsTakeTheDocumentedDefaults) {
    ZelPlatformServices::install({});
    EXPECT_NE(std::dynamic_pointer_cast<GLibRunLoop>(RunLoop::main()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CurlHttpLoader>(HttpLoader::shared()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ads::VastClient>(ads::AdsBackend::shared()), nullptr);
    // No media backend and no cast library ship with the main library: both stay absent, and
    // casting stays off.
    EXPECT_THROW(av::MediaBackend::shared(), std::logic_error);
    EXPECT_THROW(cast::CastLibrary::shared(), std::logic_error);
    // Without a cast library this reports false instead of throwing, unlike the accessor above it.
    EXPECT_FALSE(cast::CastContext::setSharedInstance(cast::CastOptions{}));
    ZelPlatformServices::uninstall();
    expectAllAbsent();
}

// The audio session is the media backend's own where it brings one (the GStreamer backend's
// follows the system's output), a plain one otherwise, and a plain one again once uninstalled.
TEST(ZelPlatformServices, TheAudioSessionIsTheMediaBackendsOwn) {
    // Only the session matters to this test, so the factories can return null: no player or asset
    // is requested from them here.
    struct BackendWithSession : av::MediaBackend {
        std::shared_ptr<av::AudioSession> session = std::make_shared<av::AudioSession>();
        std::shared_ptr<av::MediaPlayer> makePlayer() override { return nullptr; }
        std::shared_ptr<av::UrlAsset> makeUrlAsset(const std::string&) override { return nullptr; }
        std::shared_ptr<av::AudioSession> audioSession() override { return session; }
    };
    auto backend = std::make_shared<BackendWithSession>();
    ZelPlatformServices services;
    services.mainLoop = VirtualRunLoop::create();
    services.mediaBackend = backend;
    ZelPlatformServices::install(services);
    EXPECT_EQ(av::AudioSession::shared(), backend->session);

    ZelPlatformServices::uninstall();
    // The backend and its session are still alive through the local pointer, so the difference
    // shows that the accessor let go of the session, not that it was destroyed.
    EXPECT_NE(av::AudioSession::shared(), backend->session);

    services.mediaBackend = av::SimMediaBackend::create();
    // Holding the old session keeps its address in use, so the new one cannot compare equal by
    // chance.
    const auto before = av::AudioSession::shared();
    ZelPlatformServices::install(services);
    EXPECT_NE(av::AudioSession::shared(), before) << "a fresh plain session";
    EXPECT_NE(av::AudioSession::shared(), backend->session);
    ZelPlatformServices::uninstall();
}

// A platform thread that reports after the host removed its services must not fail for it.
TEST(ZelPlatformServices, APostFromAPlatformThreadWithNoMainLoopIsDropped) {
    ZelPlatformServices::uninstall();
    bool ran = false;
    // With no main loop the post neither throws nor runs the closure on the spot.
    RunLoop::postToMain([&ran] { ran = true; });
    EXPECT_FALSE(ran);

    auto loop = VirtualRunLoop::create();
    ZelPlatformServices services;
    services.mainLoop = loop;
    ZelPlatformServices::install(services);
    RunLoop::postToMain([&ran] { ran = true; });
    // With a loop installed the closure is queued, and it takes a turn of the virtual loop to run
    // it.
    loop->runUntilIdle();
    EXPECT_TRUE(ran);
    ZelPlatformServices::uninstall();
}

// The one call that ends the platform: the backend's players finish stopping while the main
// loop and the application are still there, then the application is reset, then the services go.
TEST(ZelPlatformServices, UninstallWaitsForTheBackendsTeardownsBeforeTheWindowsAndServicesGo) {
    // Records what still exists at the moment uninstall waits for the backend. The flags start as
    // false, so they can only be true if the wait took place while the main loop and the key
    // window were there.
    struct TearingDownBackend : av::MediaBackend {
        std::shared_ptr<av::MediaPlayer> makePlayer() override { return nullptr; }
        std::shared_ptr<av::UrlAsset> makeUrlAsset(const std::string&) override { return nullptr; }
        bool loopThere = false;
        bool keyWindowThere = false;
        int waits = 0;
        bool waitUntilTornDown(double seconds) override {
            ++waits;
            EXPECT_GT(seconds, 0);
            // The accessor throws when no loop is installed, so a wait that came too late would
            // surface as an exception rather than as false.
            loopThere = RunLoop::main() != nullptr;
            keyWindowThere = ui::Application::shared().keyWindow() != nullptr;
            return true;
        }
    };
    auto loop = VirtualRunLoop::create();
    auto backend = std::make_shared<TearingDownBackend>();
    ZelPlatformServices services;
    services.mainLoop = loop;
    services.mediaBackend = backend;
    ZelPlatformServices::install(services);
    auto window = ui::Window::create();
    // Gives the application a key window to lose; without one, the check after uninstall would
    // pass even if nothing had been reset.
    window->makeKeyAndVisible();

    ZelPlatformServices::uninstall();
    // Exactly one wait, so the teardown is neither skipped nor repeated.
    EXPECT_EQ(backend->waits, 1);
    EXPECT_TRUE(backend->loopThere);
    EXPECT_TRUE(backend->keyWindowThere);
    EXPECT_EQ(ui::Application::shared().keyWindow(), nullptr) << "the application was not reset";
    expectAllAbsent();
}

} // namespace
} // namespace zel
