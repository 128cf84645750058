/*
 * Puts a player into a real GTK window on a virtual X server, plays a test stream from a local
 * HTTP server and lets tests judge the result by positions and screen pixels. SetUp builds
 * everything from the display up to the playing stream, and TearDown takes it down so that each
 * part goes before what it depends on. The player's window is shown either by host_ or by widget_
 * inside an ordinary GTK window, never by both. Waiting helpers run the main loop, so drawing,
 * input and playback go on while a test waits.
 */
#include "WindowPlayerFixture.hpp"

#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelPlayerConfigConvertible.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/media/HlsSolidColorTestMedia.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

// GLib's, GStreamer's and GTK's own leaks are suppressed by tests/lsan.supp; their frames
// inside the system libraries (no frame pointers) are only seen with the slow unwinder.
extern "C" const char* __asan_default_options() {
    // The sanitizer's runtime looks this function up by its exact name, hence the C linkage.
    return "fast_unwind_on_malloc=0";
}

namespace zel::test {

namespace {

using platform::ui::gtk::WindowHost;

} // namespace

// The display has to be current and GSK_RENDERER set before GTK is initialized. The variable is
// set without overwriting, so a renderer chosen in the environment is kept.
void WindowPlayerFixture::SetUp() {
    display_ = std::make_unique<XvfbDisplay>(1280, 800);
    display_->useInThisProcess();
    // GTK's software GL compiles its shaders with LLVM's JIT, whose frame registration
    // deadlocks with the sanitizer's slow unwinder: the tests draw with Cairo.
    setenv("GSK_RENDERER", "cairo", 0);
    screen_ = std::make_unique<XScreen>(display_->name());
    pointer_ = std::make_unique<PointerDriver>(display_->name());
    if (withWindowManager_)
        windowManager_ = std::make_unique<WindowManager>(display_->name());
    ASSERT_TRUE(WindowHost::initialize()) << "GTK cannot open " << display_->name();

    // The media platform gets the window host's main loop, so a single wait serves GTK and the
    // player alike.
    gst_ = std::make_unique<GstTestPlatform>(HlsSolidColorTestMedia::folder(),
                                             platform::av::GstMediaBackend::Options{},
                                             WindowHost::createMainLoop());
    // Autoplay is on, so the stream starts without a click and SetUp can wait for its position to
    // move.
    gst_->server->reply("GET", "/config.json", 200,
                        R"({"videoid": 7, "title": "Window test", "streamUrl": ")" +
                            gst_->server->url("/solid/index.m3u8") +
                            R"(", "autoplay": true, "enableProgressBar": true,)"
                            R"( "enableTime": true, "metaInformation": {}})");

    root_ = platform::ui::ViewController::create();
    window_ = platform::ui::Window::create();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    if (!inWidget_) {
        host_ = WindowHost::create(window_, {.title = "window test", .width = 960, .height = 540});
        ASSERT_TRUE(host_);
    }
    container_ = platform::ui::View::create();
    // Centred in the 960x540 window: (960 - 640) / 2 is 160 and (540 - 360) / 2 is 90. In the 800
    // wide widget its right edge meets the widget's edge.
    container_->setFrame({160, 90, 640, 360});
    root_->view()->addSubview(container_);
    if (host_)
        host_->show();
    else
        openWidgetHost();
    ASSERT_TRUE(waitUntil([&] { return hostWindow().has_value(); }))
        << "the window never appeared on the X server";
    // Remembered from here on, so that windows opened later by this process cannot be taken for
    // the host.
    hostXWindow_ = hostWindow();

    player_ = ZelPlayerBuilder::shared().createInlinePlayer(
        ZelPlayerConfigConvertible::fromString(gst_->server->url("/config.json")),
        ZelPlayer::ModeSettings::Inline(false, container_, window_), ZelPlayerRotation::create());
    // What a host does with the player's full screen: the window's (as zelplayer-gtk does).
    fullscreenLink_ = std::make_shared<FullscreenLink>();
    // One of these two pointers is null, depending on how the window is hosted. The link does not
    // own them.
    fullscreenLink_->host = host_.get();
    fullscreenLink_->widget = widget_.get();
    player_->add(fullscreenLink_);
    if (widget_)
        // The widget's full screen ending by another hand (Escape) puts the player back inline.
        widget_->onFullscreenChanged = [this](bool fullscreen) {
            // The comparison stops a loop: a change started by the player also ends up here, but
            // then the mode is already the wanted one.
            const auto wanted =
                fullscreen ? ZelPlayerModeState::fullscreen : ZelPlayerModeState::inline_;
            if (player_ && player_->currentPlayerMode() != wanted)
                player_->changePlayerMode(wanted);
        };
    player_->start();
    ASSERT_TRUE(waitUntil([&] { return positionSeconds() > 0.3; }, 20.0))
        << "the stream never played";
}

// Runs even when an assertion stopped SetUp halfway, hence the checks for parts that were never
// made. The player goes first, while the loop and windows it needs for its release still exist.
void WindowPlayerFixture::TearDown() {
    releasePlayer();
    if (host_) {
        host_->close();
        host_.reset();
    }
    widget_.reset();
    if (hostGtkWindow_) {
        // Destroying the window gives up GTK's own reference; the unref returns the one taken in
        // openWidgetHost.
        gtk_window_destroy(hostGtkWindow_);
        g_object_unref(hostGtkWindow_);
        hostGtkWindow_ = nullptr;
    }
    container_.reset();
    root_.reset();
    window_.reset();
    if (gst_) {
        // The condition never holds, so this simply runs the loop for 0.1 seconds and lets work
        // queued by the teardown finish before the platform goes.
        waitUntil([] { return false; }, 0.1);
        platform::ui::Application::shared().reset();
        gst_.reset();
    }
    // GTK's connection goes before its server does: a lost display ends a GTK process.
    if (GdkDisplay* gdk = gdk_display_get_default())
        gdk_display_close(gdk);
    // The remaining users of the display go before the display itself.
    pointer_.reset();
    screen_.reset();
    windowManager_.reset();
    display_.reset();
}

// Places the widget beside a button, as in an application that has controls of its own, so the
// widget does not start at the window's corner.
void WindowPlayerFixture::openWidgetHost() {
    widget_ = platform::ui::gtk::PlayerWidget::create(window_);
    ASSERT_TRUE(widget_);
    // The extra reference keeps the pointer valid for TearDown even if the window is closed before
    // then.
    hostGtkWindow_ = GTK_WINDOW(g_object_ref(gtk_window_new()));
    gtk_window_set_title(hostGtkWindow_, "window test");
    gtk_window_set_default_size(hostGtkWindow_, 960, 540);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_size_request(button, 160, -1);
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // The counter is a fixture member and outlives the button.
    g_signal_connect(button, "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer clicks) { ++*static_cast<int*>(clicks); }),
                     &hostButtonClicks_);
    gtk_box_append(GTK_BOX(box), button);
    gtk_box_append(GTK_BOX(box), widget_->gtkWidget());
    gtk_window_set_child(hostGtkWindow_, box);
    gtk_window_present(hostGtkWindow_);
    // Of the 960 units, the button takes 160 and the widget gets the other 800. That width shows
    // the layout has run, which the origin computed next depends on.
    ASSERT_TRUE(waitUntil([&] { return window_->frame().size.width == 800; }))
        << "the widget never took its place in the host's window";
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), inWindow;
    ASSERT_TRUE(gtk_widget_compute_point(widget_->gtkWidget(), GTK_WIDGET(hostGtkWindow_), &origin,
                                         &inWindow));
    widgetOrigin_ = {inWindow.x, inWindow.y};
}

// Also works while no platform exists, early in SetUp, by running a loop made just for this wait.
bool WindowPlayerFixture::waitUntil(const std::function<bool()>& done, double seconds) {
    return gst_ ? gst_->waitUntil(done, seconds)
                : WindowHost::createMainLoop()->runUntil(done, seconds);
}

// Looks at least once, even with no time given. On success and on timeout alike, last receives the
// image that was judged last.
bool WindowPlayerFixture::waitForScreen(const ScreenRect& area,
                                        const std::function<bool(const ScreenImage&)>& seen,
                                        double seconds, ScreenImage* last) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (true) {
        auto image = screen_->grab(area);
        // Judged before the image is moved into last, since the move leaves it without its
        // contents.
        const bool done = seen(image);
        if (last)
            *last = std::move(image);
        if (done)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Runs the loop between two looks instead of sleeping; the window is drawn by this same
        // thread and would otherwise never change.
        waitUntil([] { return false; }, 0.05);
    }
}

// The child sends input from its own process while the loop here handles it. Blocking on the child
// instead would leave its events unanswered.
bool WindowPlayerFixture::finish(ChildProcess& pointerInput) {
    waitUntil([&] { return !pointerInput.running(); }, 10.0);
    return pointerInput.exitCode() == 0;
}

std::optional<unsigned long> WindowPlayerFixture::hostWindow() const {
    // The first one: a widget's full-screen window comes later.
    if (hostXWindow_)
        return screen_->windowRect(*hostXWindow_) ? hostXWindow_ : std::nullopt;
    // Windows for which the server gives no rectangle are passed over.
    for (auto id : screen_->windowsOf(getpid()))
        if (screen_->windowRect(id))
            return id;
    return std::nullopt;
}

// Turns logical window coordinates into screen pixels. With no host window the origin counts as 0,
// 0, so a caller has to make sure that the window exists.
ScreenRect WindowPlayerFixture::onScreen(const platform::ui::Rect& inWindow) const {
    const auto id = hostWindow();
    const auto origin = id ? screen_->windowRect(*id) : std::nullopt;
    const double scale = platform::ui::Screen::scale();
    // A tree in a widget starts at the widget's corner inside the host's window; in the
    // widget's full screen the screen is the full-screen window's, from the screen's corner.
    const bool widgetFullscreen = widget_ && widget_->isFullscreen();
    int x = origin && !widgetFullscreen ? origin->x : 0;
    int y = origin && !widgetFullscreen ? origin->y : 0;
    if (widget_ && !widgetFullscreen) {
        // The widget's origin is in logical units while the window's is in pixels, so only the
        // former is scaled.
        x += static_cast<int>(std::lround(widgetOrigin_.x * scale));
        y += static_cast<int>(std::lround(widgetOrigin_.y * scale));
    }
    // Edges are rounded, not sizes, so that neighbours still meet. At scale 1.5, a view from 1 to
    // 2 covers pixels 2 to 3, one wide; rounding its width alone would give 2 and overlap the next
    // view.
    const int left = static_cast<int>(std::lround(inWindow.origin.x * scale));
    const int top = static_cast<int>(std::lround(inWindow.origin.y * scale));
    const int right =
        static_cast<int>(std::lround((inWindow.origin.x + inWindow.size.width) * scale));
    const int bottom =
        static_cast<int>(std::lround((inWindow.origin.y + inWindow.size.height) * scale));
    return {x + left, y + top, right - left, bottom - top};
}

ScreenRect WindowPlayerFixture::onScreen(const platform::ui::View& view) const {
    return onScreen(view.convertTo(view.bounds(), nullptr));
}

// Needs a live player_. Null means that there is no such layer yet or that the first one is of
// another type.
std::shared_ptr<ZelPlayerControlLayerDefault> WindowPlayerFixture::controlLayer() const {
    auto layers =
        ZelPlayerTestPeer::layerManager(*player_)->layers(ZelLayerType::defaultControlLayer);
    if (!layers || layers->empty())
        return nullptr;
    return std::dynamic_pointer_cast<ZelPlayerControlLayerDefault>(layers->front());
}

int WindowPlayerFixture::iconPixels(const ScreenImage& image) {
    int light = 0;
    for (int y = image.area().y; y < image.area().bottom(); ++y)
        for (int x = image.area().x; x < image.area().right(); ++x) {
            const auto pixel = image.at(x, y);
            // The darkest channel decides, so white counts, while a strong colour such as pure
            // yellow, with blue at 0, does not.
            light += std::min({pixel.r, pixel.g, pixel.b}) >= 200;
        }
    return light;
}

// Waits twice: for the view tree to say the controls are shown, then for their light pixels to
// reach the screen, which can come later.
void WindowPlayerFixture::showControls() {
    auto layer = controlLayer();
    ASSERT_TRUE(layer);
    layer->showContentViewConstantly();
    const auto toggle = layer->playPauseToggleButton();
    ASSERT_TRUE(
        waitUntil([&] { return !toggle->isHidden() && layer->contentView()->alpha() > 0.99; }));
    // Where the toggle is can still move while a loaded machine lays the controls out: look for
    // it where it is now, again each second.
    const auto shown = [](const ScreenImage& image) { return iconPixels(image) >= 30; };
    // The 20 seconds cover all rounds together; each round works out the toggle's place again and
    // watches it for up to a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline)
        seen = waitForScreen(onScreen(*toggle), shown, 1.0);
    if (!seen) {
        const auto path = ::testing::TempDir() + "controls-never-shown.png";
        screen_->grab().writePng(path);
        const auto area = onScreen(*toggle);
        FAIL() << "the play/pause control never showed on screen at " << area.x << "," << area.y
               << " " << area.width << "x" << area.height << " (screen kept in " << path << ")";
    }
}

// Answers 0 while the player, its session or the stream data does not exist, so waits can poll it
// from the start.
double WindowPlayerFixture::positionSeconds() const {
    auto session = player_ ? ZelPlayerTestPeer::mediaSession(*player_) : nullptr;
    return session && session->streamData() ? session->streamData()->positionSeconds() : 0.0;
}

bool WindowPlayerFixture::isPlaying() const {
    auto session = player_ ? ZelPlayerTestPeer::mediaSession(*player_) : nullptr;
    return session && session->streamData() && session->streamData()->isVideoPlaying();
}

// The release ends asynchronously, so the result tells whether its callback came within 10
// seconds. With no player it succeeds at once, which lets a test release early and TearDown call
// this again.
bool WindowPlayerFixture::releasePlayer() {
    if (!player_)
        return true;
    bool released = false;
    player_->release([&released] { released = true; });
    player_.reset();
    return waitUntil([&] { return released; }, 10.0);
}

} // namespace zel::test
