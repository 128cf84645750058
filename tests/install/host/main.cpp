// A real GTK host of the installed library: through the README's embedding example (built from
// the README as written) it sets the platform up on GTK's main loop with the GStreamer backend,
// shows a player's widget in a window of its own beside a button, plays the served stream to
// its first position, releases the player and ends the platform.
// Arguments: the installation prefix (the resources must be found there) and a configuration URL.
#include "zel/Version.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/ZelError.hpp"
#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerObserver.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/PlayerWidget.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionObserver.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

// The README's example (README.md, "Embed").
std::shared_ptr<zel::platform::GLibRunLoop> installServices();
zel::platform::ui::WindowPtr makePlayerTree();
std::unique_ptr<zel::platform::ui::gtk::PlayerWidget>
makePlayerWidget(const zel::platform::ui::WindowPtr& tree);
std::shared_ptr<zel::ZelPlayer>
startPlayer(const std::string& configUrl, const zel::platform::ui::WindowPtr& tree,
            const std::shared_ptr<zel::ZelPlayerObserver>& observer);
void endPlatform();

namespace {

class Host : public zel::ZelPlayerObserver, public zel::ZelMediaSessionObserver {
public:
    explicit Host(std::shared_ptr<zel::platform::GLibRunLoop> loop) : loop_(std::move(loop)) {}

    void attach(std::shared_ptr<zel::ZelPlayer> player) { player_ = std::move(player); }
    int exitCode() const { return exitCode_; }

    void zelPlayerInitializesMediaSession(
        zel::ZelPlayer&, const std::shared_ptr<zel::ZelMediaSession>& session) override {
        session->add(self_.lock());
    }
    void zelPlayerDidFailWith(zel::ZelPlayer&, const zel::ZelError& error) override {
        std::printf("host: player failed: %s\n", error.localizedDescription().c_str());
        finish(1);
    }
    void positionChanged(zel::ZelMediaSession& session) override {
        const double position = session.streamData()->positionSeconds();
        if (position > 0 && !finished_) {
            std::printf("host: first position %.3f s\n", position);
            finish(0);
        }
    }
    void timeUp() {
        std::printf("host: no position in time\n");
        finish(1);
    }
    void setSelf(const std::shared_ptr<Host>& self) { self_ = self; }
    void forget() { player_.reset(); }

private:
    void finish(int code) {
        if (finished_)
            return;
        finished_ = true;
        exitCode_ = code;
        auto loop = loop_;
        if (!player_) {
            loop->quit();
            return;
        }
        player_->release([loop] {
            std::printf("host: released\n");
            loop->quit();
        });
    }

    std::shared_ptr<zel::platform::GLibRunLoop> loop_;
    std::shared_ptr<zel::ZelPlayer> player_;
    std::weak_ptr<Host> self_;
    bool finished_ = false;
    int exitCode_ = 1;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: host PREFIX CONFIG_URL\n");
        return 2;
    }
    const std::string prefix = argv[1];
    const auto resources = zel::ZelBundle::shared()->resourcePath();
    const auto text = zel::composeString("100", "en");
    // The strings table is read from the installed resources: error 100's text proves it.
    std::printf("host: zelplayer %s, resources in %s (error 100 reads \"%s\")\n", zel::version(),
                resources.c_str(), text.c_str());
    if (resources.string().rfind(prefix, 0) != 0 || text == "100")
        return 1;

    auto loop = installServices();
    if (!loop) {
        std::printf("host: no display\n");
        return 1;
    }

    // The host's own window: a button of its own and the player's widget beside it.
    auto tree = makePlayerTree();
    auto widget = makePlayerWidget(tree);
    GtkWindow* window = GTK_WINDOW(g_object_ref(gtk_window_new()));
    gtk_window_set_default_size(window, 640, 240);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_size_request(button, 120, -1);
    gtk_box_append(GTK_BOX(box), button);
    gtk_box_append(GTK_BOX(box), widget->gtkWidget());
    gtk_window_set_child(window, box);
    gtk_window_present(window);

    auto host = std::make_shared<Host>(loop);
    host->setSelf(host);
    host->attach(startPlayer(argv[2], tree, host));
    std::weak_ptr<Host> weakHost = host;
    loop->postAfter(30.0, [weakHost] {
        if (auto host = weakHost.lock())
            host->timeUp();
    });
    loop->run();

    const int code = host->exitCode();
    host->forget();
    widget.reset();
    tree.reset();
    gtk_window_destroy(window);
    g_object_unref(window);
    endPlatform();
    if (zel::platform::av::GstMediaBackend::pendingTeardownCount() != 0) {
        std::printf("host: a pipeline did not stop\n");
        return 1;
    }
    return code;
}
