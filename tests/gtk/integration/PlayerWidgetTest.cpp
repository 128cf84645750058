// The player widget in a host's own GTK layout on a real X server (Xvfb): beside a host button,
// two of them in one window, resized with the host's window, and in full screen and back. What
// the server shows is read back from it; clicks and keys are real X input (xdotool).
#include "zel/platform/ui/gtk/PlayerWidget.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"
#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/display/WindowManager.hpp"
#include "zel/testing/display/XScreen.hpp"
#include "zel/testing/display/XvfbDisplay.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sanitizer options (the slow unwinder for the system libraries' leaks) come with
// WindowHostSmokeTest.cpp, in the same binary.

namespace {

using namespace zel::platform;
using namespace zel::platform::ui;
using zel::test::Rgb;
using zel::test::ScreenImage;
using zel::test::ScreenRect;

constexpr Rgb kBlue{0, 128, 255};
constexpr Rgb kOrange{255, 128, 0};
constexpr Rgb kGreen{0, 200, 0};

/// A ui window of one colour with a control of another at (20, 20), 100 × 60, that counts taps.
struct Tree {
    std::shared_ptr<Window> window;
    std::shared_ptr<Control> control;
    int taps = 0;

    explicit Tree(Rgb colour) {
        window = Window::create();
        window->setBackgroundColor(
            Color::rgba(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0));
        window->makeKeyAndVisible();
        control = Control::create({20, 20, 100, 60});
        control->setBackgroundColor(Color::rgba(0, 200 / 255.0, 0));
        control->addAction([this](Control&, unsigned) { ++taps; }, touchUpInside);
        window->addSubview(control);
    }
};

class PlayerWidgetTest : public ::testing::Test {
protected:
    explicit PlayerWidgetTest(bool withWindowManager = false)
        : withWindowManager_(withWindowManager) {}

    // One display for the process: GTK keeps its connection until the process ends.
    static void SetUpTestSuite() { display_ = std::make_unique<zel::test::XvfbDisplay>(); }
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override {
        display_->useInThisProcess();
        // GTK's software GL compiles shaders with LLVM's JIT, whose frame registration
        // deadlocks with the sanitizer's slow unwinder: draw with Cairo instead.
        setenv("GSK_RENDERER", "cairo", 0);
        if (withWindowManager_) {
            ASSERT_TRUE(zel::test::WindowManager::available()) << "no window manager installed";
            windowManager_ = std::make_unique<zel::test::WindowManager>(display_->name());
        }
        ASSERT_TRUE(gtk::WindowHost::initialize());
        loop_ = gtk::WindowHost::createMainLoop();
        RunLoop::setMain(loop_);
        screen_ = std::make_unique<zel::test::XScreen>(display_->name());
        pointer_ = std::make_unique<zel::test::PointerDriver>(display_->name());
    }

    void TearDown() override {
        widgets_.clear();
        if (hostWindow_) {
            gtk_window_destroy(hostWindow_);
            g_object_unref(hostWindow_);
        }
        trees_.clear();
        Application::shared().reset();
        Screen::reset();
        loop_->runUntil([] { return false; }, 0.05);
        RunLoop::setMain(nullptr);
        loop_.reset();
        windowManager_.reset();
    }

    /// A host window `width` × `height`: a button 160 wide that counts its clicks, then one
    /// player widget per colour, side by side.
    void openHost(const std::vector<Rgb>& colours, int width, int height) {
        hostWindow_ = GTK_WINDOW(g_object_ref(gtk_window_new()));
        gtk_window_set_title(hostWindow_, kTitle);
        gtk_window_set_default_size(hostWindow_, width, height);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        // No label: text would bring fontconfig's and Pango's caches, kept for the process.
        GtkWidget* button = gtk_button_new();
        gtk_widget_set_size_request(button, 160, -1);
        g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer count) {
                             ++*static_cast<int*>(count);
                         }),
                         &hostClicks_);
        gtk_box_append(GTK_BOX(box), button);
        for (const auto& colour : colours) {
            trees_.push_back(std::make_unique<Tree>(colour));
            auto widget = gtk::PlayerWidget::create(trees_.back()->window);
            ASSERT_NE(widget, nullptr);
            gtk_box_append(GTK_BOX(box), widget->gtkWidget());
            widgets_.push_back(std::move(widget));
        }
        gtk_window_set_child(hostWindow_, box);
        gtk_window_present(hostWindow_);
    }

    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0) {
        return loop_->runUntil(done, seconds);
    }

    /// The screen once `seen` holds for it (looked at every 100 ms).
    std::optional<ScreenImage> screenWhere(const std::function<bool(const ScreenImage&)>& seen,
                                           double seconds = 10.0) {
        for (double waited = 0; waited < seconds; waited += 0.1) {
            loop_->runUntil([] { return false; }, 0.1);
            auto image = screen_->grab();
            if (seen(image))
                return image;
        }
        return std::nullopt;
    }

    /// Where `colour` is on the screen once it shows `width` × `height` of it (±2).
    std::optional<ScreenRect> regionOf(Rgb colour, int width, int height) {
        std::optional<ScreenRect> found;
        screenWhere([&](const ScreenImage& image) {
            auto region = image.find(colour, 8);
            if (!region || std::abs(region->bounds.width - width) > 2 ||
                std::abs(region->bounds.height - height) > 2)
                return false;
            found = region->bounds;
            return true;
        });
        return found;
    }

    bool finish(std::unique_ptr<zel::test::ChildProcess> input) {
        waitUntil([&] { return !input->running(); });
        return input->exitCode() == 0;
    }

    std::optional<unsigned long> hostXWindow() const { return screen_->windowNamed(kTitle); }

    static constexpr const char* kTitle = "player widget host";
    static std::unique_ptr<zel::test::XvfbDisplay> display_;
    bool withWindowManager_;
    std::unique_ptr<zel::test::WindowManager> windowManager_;
    std::shared_ptr<GLibRunLoop> loop_;
    std::unique_ptr<zel::test::XScreen> screen_;
    std::unique_ptr<zel::test::PointerDriver> pointer_;
    GtkWindow* hostWindow_ = nullptr;
    int hostClicks_ = 0;
    std::vector<std::unique_ptr<Tree>> trees_;
    std::vector<std::unique_ptr<gtk::PlayerWidget>> widgets_;
};

std::unique_ptr<zel::test::XvfbDisplay> PlayerWidgetTest::display_;

class PlayerWidgetWithWindowManagerTest : public PlayerWidgetTest {
protected:
    PlayerWidgetWithWindowManagerTest() : PlayerWidgetTest(true) {}

    void recordFullscreen(gtk::PlayerWidget& widget) {
        widget.onFullscreenChanged = [this](bool fullscreen) {
            fullscreenChanges_.push_back(fullscreen);
        };
    }

    std::vector<bool> fullscreenChanges_;
};

TEST_F(PlayerWidgetTest, AHostButtonBesideTheWidgetAndAViewInsideItEachTakeTheirClicks) {
    openHost({kBlue}, 800, 400);
    // The tree has the widget's size: the window's but the button's 160 points.
    auto blue = regionOf(kBlue, 640, 400);
    ASSERT_TRUE(blue) << "the widget never showed its tree at its size";
    EXPECT_EQ(trees_[0]->window->frame(), (Rect{0, 0, 640, 400}));

    ASSERT_TRUE(finish(pointer_->click(blue->x + 70, blue->y + 50)));
    EXPECT_TRUE(waitUntil([&] { return trees_[0]->taps == 1; })) << "the view took no click";
    ASSERT_TRUE(finish(pointer_->click(blue->x - 80, blue->y + 200)));
    EXPECT_TRUE(waitUntil([&] { return hostClicks_ == 1; })) << "the host's button took no click";
    EXPECT_EQ(trees_[0]->taps, 1) << "a click on the host's button reached the tree";
}

TEST_F(PlayerWidgetTest, TheTreeAndItsSizeClassesFollowTheHostWindowsSize) {
    openHost({kBlue}, 700, 400);
    ASSERT_TRUE(regionOf(kBlue, 540, 400));
    EXPECT_EQ(Screen::traitCollection(),
              (TraitCollection{UserInterfaceSizeClass::compact, UserInterfaceSizeClass::compact}));
    auto host = hostXWindow();
    ASSERT_TRUE(host);

    ASSERT_TRUE(finish(pointer_->resizeWindow(*host, 1000, 560)));
    auto blue = regionOf(kBlue, 840, 560);
    EXPECT_TRUE(blue) << "the picture did not follow the window";
    EXPECT_EQ(trees_[0]->window->frame(), (Rect{0, 0, 840, 560}));
    EXPECT_EQ(Screen::traitCollection(),
              (TraitCollection{UserInterfaceSizeClass::regular, UserInterfaceSizeClass::regular}));
    // Touches follow too: the control is where the tree is now.
    if (blue) {
        ASSERT_TRUE(finish(pointer_->click(blue->x + 70, blue->y + 50)));
        EXPECT_TRUE(waitUntil([&] { return trees_[0]->taps == 1; }));
    }
}

TEST_F(PlayerWidgetTest, TwoWidgetsInOneWindowShowTwoTreesEachTakingItsOwnClicks) {
    openHost({kBlue, kOrange}, 960, 400);
    auto blue = regionOf(kBlue, 400, 400);
    auto orange = regionOf(kOrange, 400, 400);
    ASSERT_TRUE(blue && orange) << "the widgets did not show both trees side by side";
    EXPECT_EQ(orange->x, blue->x + 400);

    ASSERT_TRUE(finish(pointer_->click(orange->x + 70, orange->y + 50)));
    EXPECT_TRUE(waitUntil([&] { return trees_[1]->taps == 1; }));
    EXPECT_EQ(trees_[0]->taps, 0);
    ASSERT_TRUE(finish(pointer_->click(blue->x + 70, blue->y + 50)));
    EXPECT_TRUE(waitUntil([&] { return trees_[0]->taps == 1; }));
    EXPECT_EQ(trees_[1]->taps, 1);
}

TEST_F(PlayerWidgetWithWindowManagerTest, FullScreenIsAWindowOfItsOwnAndLeavesTheHostAsItWas) {
    openHost({kBlue}, 800, 400);
    auto& widget = *widgets_[0];
    recordFullscreen(widget);
    ASSERT_TRUE(regionOf(kBlue, 640, 400));
    auto host = hostXWindow();
    ASSERT_TRUE(host);
    auto hostRect = screen_->windowRect(*host);
    ASSERT_TRUE(hostRect);

    widget.setFullscreen(true);
    EXPECT_TRUE(widget.isFullscreen());
    // The tree fills the screen in a window of its own; the host's window stays as it is.
    const auto screen = screen_->bounds();
    auto whole = regionOf(kBlue, screen.width, screen.height);
    EXPECT_TRUE(whole) << "the tree did not fill the screen";
    const Rect screenRect{0, 0, double(screen.width), double(screen.height)};
    EXPECT_EQ(trees_[0]->window->frame(), screenRect);
    EXPECT_EQ(Screen::bounds(), screenRect);
    EXPECT_FALSE(screen_->isFullscreen(*host));
    // Its views take touches there.
    if (whole) {
        ASSERT_TRUE(finish(pointer_->click(whole->x + 70, whole->y + 50)));
        EXPECT_TRUE(waitUntil([&] { return trees_[0]->taps == 1; })) << "no touches in full screen";
    }

    widget.setFullscreen(false);
    EXPECT_FALSE(widget.isFullscreen());
    auto blue = regionOf(kBlue, 640, 400);
    EXPECT_TRUE(blue) << "the tree did not come back into the widget";
    EXPECT_EQ(screen_->windowRect(*host), hostRect);
    EXPECT_FALSE(screen_->isFullscreen(*host));
    EXPECT_EQ(trees_[0]->window->frame(), (Rect{0, 0, 640, 400}));
    EXPECT_EQ(Screen::traitCollection(),
              (TraitCollection{UserInterfaceSizeClass::regular, UserInterfaceSizeClass::compact}))
        << "the widget's size classes did not come back";
    EXPECT_EQ(fullscreenChanges_, (std::vector<bool>{true, false}));
    if (blue) {
        ASSERT_TRUE(finish(pointer_->click(blue->x + 70, blue->y + 50)));
        EXPECT_TRUE(waitUntil([&] { return trees_[0]->taps == 2; })) << "no touches after";
    }
}

TEST_F(PlayerWidgetWithWindowManagerTest, EscapeLeavesFullScreen) {
    openHost({kBlue}, 800, 400);
    auto& widget = *widgets_[0];
    recordFullscreen(widget);
    ASSERT_TRUE(regionOf(kBlue, 640, 400));
    widget.setFullscreen(true);
    const auto screen = screen_->bounds();
    ASSERT_TRUE(regionOf(kBlue, screen.width, screen.height));

    ASSERT_TRUE(finish(pointer_->pressKey("Escape")));
    EXPECT_TRUE(waitUntil([&] { return !widget.isFullscreen(); })) << "Escape did nothing";
    EXPECT_EQ(fullscreenChanges_, (std::vector<bool>{true, false}));
    EXPECT_TRUE(regionOf(kBlue, 640, 400));
}

} // namespace
