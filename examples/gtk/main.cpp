// zelplayer-gtk: plays one configuration in a window through the whole component (GLib loop,
// libcurl, GStreamer, the default control layer), used with the mouse. Closing the window
// releases the player and ends the program.
#include "../WindowProgramDefaults.hpp"
#include "PlayerWindowLink.hpp"
#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace zel;

namespace {

void usage() {
    std::puts("usage: zelplayer-gtk CONFIG_URL|PATH [--seconds N]\n"
              "  plays the configuration in a window; closing the window ends the program\n"
              "  --seconds N  closes the window after N seconds");
}

/// Prints what the viewer would want to know when nothing shows: the player's failures.
class Reporter : public ZelPlayerObserver {
public:
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& error) override {
        std::fprintf(stderr, "zelplayer-gtk: error %lld: %s\n",
                     static_cast<long long>(error.code()), error.localizedDescription().c_str());
    }
};

// Returns 1 without a display, otherwise the result of finishPlatform(). The platform services are
// installed before ZelPlayer::setup and before the player is built.
int play(const std::string& configuration, double seconds) {
    if (!platform::ui::gtk::WindowHost::initialize()) {
        std::fprintf(stderr, "zelplayer-gtk: no display to open a window on (DISPLAY or "
                             "WAYLAND_DISPLAY)\n");
        return 1;
    }
    auto loop = platform::ui::gtk::WindowHost::createMainLoop();
    platform::LogSink::setShared(std::make_shared<platform::MemoryLogSink>());
    ZelPlatformServices services;
    services.mainLoop = loop;
    services.mediaBackend = platform::av::GstMediaBackend::create();
    ZelPlatformServices::install(std::move(services));

    std::string source = configuration;
    if (configuration.find("://") == std::string::npos)
        source = "file://" + std::filesystem::absolute(configuration).string();

    {
        auto root = platform::ui::ViewController::create();
        auto window = platform::ui::Window::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto host = platform::ui::gtk::WindowHost::create(window, {"ZelPlayer", 960, 540});
        // The player fills the window.
        root->view()->setBackgroundColor(platform::ui::Color::black());
        ZelPlayer::setup(ZelPlayerSetup(), {});
        auto player = ZelPlayerBuilder::shared().createInlinePlayer(
            ZelPlayerConfigConvertible::fromString(source),
            ZelPlayer::ModeSettings::Inline(true, root->view(), window),
            ZelPlayerRotation::create());
        auto reporter = std::make_shared<Reporter>();
        player->add(reporter);
        // The host's callback holds the link only weakly, so this variable keeps it alive while
        // the loop runs.
        auto link = examples::PlayerWindowLink::connect(player, *host);

        // finish is copied into the close handler and the timer, but the copies share this flag by
        // reference, so the release is requested once whichever fires first.
        bool released = false;
        // Weak, so that the copies of finish stored in the host and the timer do not keep the
        // player alive.
        std::weak_ptr<ZelPlayer> weakPlayer = player;
        auto finish = [&released, weakPlayer, loop] {
            if (released)
                return;
            released = true;
            // The loop quits from the release's completion callback, so it keeps running while the
            // player shuts down. With no player left there is nothing to wait for, and it quits at
            // once.
            if (auto player = weakPlayer.lock())
                player->release([loop] { loop->quit(); });
            else
                loop->quit();
        };
        host->onCloseRequest = finish;
        // Unlike the close handler, the timer must also close the window itself. Should that lead
        // back to finish, the flag makes the second call return at once.
        if (seconds > 0)
            loop->postAfter(seconds, [&host, finish] {
                finish();
                host->close();
            });
        player->start();
        // Drops this function's own reference before the loop runs; from here finish reaches the
        // player through weakPlayer.
        player.reset();
        host->show();
        // Blocks until finish, or the release it started, quits the loop.
        loop->run();
        host->close();
        // The host goes before the ui window it was created for, and all of them go before
        // finishPlatform() below.
        host.reset();
        window.reset();
        root.reset();
    }
    return finishPlatform(0);
}

} // namespace

int main(int argc, char** argv) {
    std::string configuration;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // "--seconds" as the last argument fails this test and ends in the usage branch, since it
        // starts with '-'.
        if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            // end still at the argument's start means that no number was read; zero and negative
            // times are refused too, with exit code 2.
            if (end == argv[i] || seconds <= 0) {
                usage();
                return 2;
            }
        } else if (configuration.empty() && !arg.empty() && arg[0] != '-') {
            // Taken once: a second configuration finds this string filled and falls through to the
            // usage text.
            configuration = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (configuration.empty()) {
        usage();
        return 2;
    }
    // Exceptions that leave play(), such as one from building the player, become a message and
    // exit code 1.
    try {
        return play(configuration, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelplayer-gtk: %s\n", e.what());
        return 1;
    }
}
