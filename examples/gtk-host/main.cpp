// zelplayer-gtk-host: a GTK application with widgets of its own (a header bar, a list of two
// configurations) and the player widget beside them. Choosing the other entry releases the
// player and starts the next one in the same widget; closing the window releases everything
// and ends the program.
#include "../WindowProgramDefaults.hpp"
#include "PlayerWidgetLink.hpp"
#include "zel/ZelPlatformServices.hpp"
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/PlayerWidget.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zel;
namespace ui = zel::platform::ui;

namespace {

void usage() {
    std::puts("usage: zelplayer-gtk-host CONFIG_A CONFIG_B [--seconds N]\n"
              "  a window with a list of the two configurations (URLs or paths) and the player\n"
              "  beside it; choosing an entry plays it; closing the window ends the program\n"
              "  --seconds N  closes the window after N seconds");
}

class Reporter : public ZelPlayerObserver {
public:
    // Only writes the line; the host is not told, so a failed player stays in player_ until the
    // next choice or the close.
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& error) override {
        std::fprintf(stderr, "zelplayer-gtk-host: error %lld: %s\n",
                     static_cast<long long>(error.code()), error.localizedDescription().c_str());
    }
};

/// The application's window and the one player it shows at a time.
class Host {
public:
    explicit Host(std::vector<std::string> configurations)
        : configurations_(std::move(configurations)) {}

    // Runs on the application's "activate" signal. The player's tree and widget must exist before
    // the row is selected at the end, because that selection starts the first player.
    void open(GtkApplication* application) {
        window_ = GTK_WINDOW(gtk_application_window_new(application));
        gtk_window_set_default_size(window_, 1100, 480);
        GtkWidget* header = gtk_header_bar_new();
        gtk_header_bar_set_title_widget(GTK_HEADER_BAR(header), gtk_label_new("ZelPlayer host"));
        gtk_window_set_titlebar(window_, header);

        GtkWidget* list = gtk_list_box_new();
        gtk_widget_set_size_request(list, 220, -1);
        // Rows are appended in the order of configurations_, so a row's index is also its
        // configuration's index. The label is the last path component: "/srv/demo/a.json" shows as
        // "a.json".
        for (const auto& configuration : configurations_)
            gtk_list_box_append(
                GTK_LIST_BOX(list),
                gtk_label_new(std::filesystem::path(configuration).filename().string().c_str()));
        g_signal_connect(list, "row-selected", G_CALLBACK(rowSelected), this);

        // The player's tree: a ui window whose root view is the player's container.
        root_ = ui::ViewController::create();
        root_->view()->setBackgroundColor(ui::Color::black());
        tree_ = ui::Window::create();
        tree_->setRootViewController(root_);
        tree_->makeKeyAndVisible();
        widget_ = ui::gtk::PlayerWidget::create(tree_);

        GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
        gtk_paned_set_start_child(GTK_PANED(paned), list);
        // With resize and shrink both off, extra window width goes to the player, and the divider
        // cannot squeeze the list below its 220 pixels.
        gtk_paned_set_resize_start_child(GTK_PANED(paned), FALSE);
        gtk_paned_set_shrink_start_child(GTK_PANED(paned), FALSE);
        gtk_paned_set_end_child(GTK_PANED(paned), widget_->gtkWidget());
        gtk_window_set_child(window_, paned);
        g_signal_connect(window_, "close-request", G_CALLBACK(closeRequested), this);
        gtk_window_present(window_);
        // Emits "row-selected", which reaches choose(0) through rowSelected and so starts the
        // first configuration without a click.
        gtk_list_box_select_row(GTK_LIST_BOX(list),
                                gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
    }

    /// Releases the player, then closes the window (which ends the application).
    void close() {
        // Set first, so that choose() and startWanted() do nothing from here on. If a release is
        // already under way, the teardown below replaces the pending start and runs when that
        // release completes.
        closing_ = true;
        releaseThen([this] {
            widget_.reset();
            tree_.reset();
            root_.reset();
            // A second close() can run this teardown again; the exchange leaves window_ null, so
            // the window is destroyed once.
            if (window_)
                gtk_window_destroy(std::exchange(window_, nullptr));
        });
    }

private:
    // GTK also emits this signal with a null row when the selection is cleared; the current player
    // then stays.
    static void rowSelected(GtkListBox*, GtkListBoxRow* row, gpointer data) {
        if (row)
            static_cast<Host*>(data)->choose(gtk_list_box_row_get_index(row));
    }

    static gboolean closeRequested(GtkWindow*, gpointer data) {
        static_cast<Host*>(data)->close();
        // TRUE stops GTK's default handler, which would destroy the window at once; close()
        // destroys it after the player's release.
        return TRUE;
    }

    void choose(int index) {
        if (closing_)
            return;
        // Stored rather than captured, because startWanted() reads it when the release completes:
        // choosing 1 and then 0 during one release starts only 0.
        wanted_ = index;
        releaseThen([this] { startWanted(); });
    }

    /// Lets the current player go (at once when there is none); `then` runs once it has.
    /// A choice made meanwhile only changes what starts next.
    void releaseThen(std::function<void()> then) {
        // Replaces whatever was waiting, so the last request wins: a close() after a choice drops
        // that start.
        after_ = std::move(then);
        if (releasing_)
            return;
        // Leaves player_ empty, while the local pointer keeps the player alive through the rest of
        // this call.
        auto player = std::move(player_);
        if (!player) {
            auto next = std::move(after_);
            next();
            return;
        }
        // The full screen belongs to the player that goes.
        if (widget_ && widget_->isFullscreen())
            widget_->setFullscreen(false);
        link_.reset();
        // Set before release(), so that a completion arriving during the call still clears it. Set
        // afterwards, it could stay true, and later choices would wait for a callback that had
        // already come.
        releasing_ = true;
        player->release([this] {
            releasing_ = false;
            // Moved to a local first, so after_ is already empty when the step runs and can take a
            // new request.
            auto next = std::move(after_);
            if (next)
                next();
        });
    }

    void startWanted() {
        // wanted_ is negative until the first choice, and widget_ is empty after the teardown.
        if (closing_ || wanted_ < 0 || !widget_)
            return;
        std::string source = configurations_[std::size_t(wanted_)];
        if (source.find("://") == std::string::npos)
            source = "file://" + std::filesystem::absolute(source).string();
        player_ = ZelPlayerBuilder::shared().createInlinePlayer(
            ZelPlayerConfigConvertible::fromString(source),
            ZelPlayer::ModeSettings::Inline(true, root_->view(), tree_),
            ZelPlayerRotation::create());
        // Observer and link are attached before start(), so they are in place for whatever the
        // start reports.
        player_->add(reporter_);
        link_ = examples::PlayerWidgetLink::connect(player_, *widget_);
        player_->start();
    }

    std::vector<std::string> configurations_;
    GtkWindow* window_ = nullptr;
    ui::ViewControllerPtr root_;
    ui::WindowPtr tree_;
    std::unique_ptr<ui::gtk::PlayerWidget> widget_;
    std::shared_ptr<ZelPlayer> player_;
    std::shared_ptr<examples::PlayerWidgetLink> link_;
    std::shared_ptr<Reporter> reporter_ = std::make_shared<Reporter>();
    // The one step waiting for a release to complete, either a start or the teardown.
    std::function<void()> after_;
    // Row index of the latest choice, -1 before the first.
    int wanted_ = -1;
    // True from just before release() until its completion callback; meanwhile releaseThen() only
    // swaps after_.
    bool releasing_ = false;
    bool closing_ = false;
};

int run(std::vector<std::string> configurations, double seconds) {
    if (!ui::gtk::WindowHost::initialize()) {
        std::fprintf(stderr, "zelplayer-gtk-host: no display to open a window on (DISPLAY or "
                             "WAYLAND_DISPLAY)\n");
        return 1;
    }
    // GTK's loop runs the program; the component's main loop is on the same (default) context.
    auto loop = ui::gtk::WindowHost::createMainLoop();
    platform::LogSink::setShared(std::make_shared<platform::MemoryLogSink>());
    ZelPlatformServices services;
    services.mainLoop = loop;
    services.mediaBackend = platform::av::GstMediaBackend::create();
    ZelPlatformServices::install(std::move(services));
    // Once, before the first player.
    ZelPlayer::setup(ZelPlayerSetup(), {});

    {
        // The signal handlers and the timer hold this object's address, so it is declared outside
        // the application's run and must outlive it. The inner block destroys it before
        // finishPlatform().
        Host host(std::move(configurations));
        GtkApplication* application =
            gtk_application_new("org.zelplayer.GtkHost", G_APPLICATION_NON_UNIQUE);
        g_signal_connect(application, "activate",
                         G_CALLBACK(+[](GtkApplication* app, gpointer data) {
                             static_cast<Host*>(data)->open(app);
                         }),
                         &host);
        // Calls close() directly, so a timed end takes the same path of release, teardown and
        // window destruction as the close button.
        if (seconds > 0)
            loop->postAfter(seconds, [&host] { host.close(); });
        // Returns once close() has destroyed the application's last window. The arguments were
        // parsed in main, so none are passed on.
        g_application_run(G_APPLICATION(application), 0, nullptr);
        g_object_unref(application);
    }
    return finishPlatform(0);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> configurations;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A trailing "--seconds" without a value fails this test and, starting with '-', ends in
        // the usage branch.
        if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            // strtod leaves end at the start of the argument when it reads no number, so
            // "--seconds x" is refused here, as is "--seconds 0".
            if (end == argv[i] || seconds <= 0) {
                usage();
                return 2;
            }
        } else if (!arg.empty() && arg[0] != '-') {
            configurations.push_back(arg);
        } else {
            usage();
            return 2;
        }
    }
    if (configurations.size() != 2) {
        usage();
        return 2;
    }
    try {
        return run(std::move(configurations), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelplayer-gtk-host: %s\n", e.what());
        return 1;
    }
}
