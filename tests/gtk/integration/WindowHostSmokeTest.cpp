// The window host on a real X server (Xvfb): what the server shows is read back from it, and a
// real pointer click (xdotool) goes through GTK into the view tree.
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"
#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/display/XScreen.hpp"
#include "zel/testing/display/XvfbDisplay.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

// GTK's, GLib's and fontconfig's own caches are suppressed by tests/lsan.supp; their frames
// inside the system libraries (no frame pointers) are only seen with the slow unwinder.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

using namespace zel::platform;
using namespace zel::platform::ui;
using zel::test::ScreenImage;

/// A video view whose source delivered one picture: a single colour.
class OneColourVideo : public View, public VideoSurface {
public:
    static std::shared_ptr<OneColourVideo> create(const Rect& frame) {
        return View::make<OneColourVideo>(frame);
    }
    std::uint64_t pictureSequence() const override { return 1; }
    std::optional<VideoPicture> currentPicture() override {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>();
        for (int i = 0; i < 32 * 18; ++i)
            pixels->insert(pixels->end(), {255, 0, 255, 255});
        return VideoPicture{32, 18, 32 * 4, pixels->data(), pixels};
    }
    ContentMode pictureContentMode() const override { return ContentMode::scaleToFill; }

protected:
    friend class View;
    explicit OneColourVideo(const Rect& frame) : View(frame) {}
};

/// The single-colour picture fitted into the view, bands beside it.
class FittedVideo : public OneColourVideo {
public:
    static std::shared_ptr<FittedVideo> create(const Rect& frame) {
        return View::make<FittedVideo>(frame);
    }
    ContentMode pictureContentMode() const override { return ContentMode::scaleAspectFit; }

protected:
    friend class View;
    explicit FittedVideo(const Rect& frame) : OneColourVideo(frame) {}
};

/// A video view whose source delivers a new single-colour picture every 1/30 s.
class PlayingVideo : public OneColourVideo {
public:
    static std::shared_ptr<PlayingVideo> create(const Rect& frame) {
        return View::make<PlayingVideo>(frame);
    }
    std::uint64_t pictureSequence() const override {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::uint64_t(now / std::chrono::microseconds(33'333)) + 1;
    }

protected:
    friend class View;
    explicit PlayingVideo(const Rect& frame) : OneColourVideo(frame) {}
};

/// The System V shared-memory segments this process made that exist now.
std::set<int> sharedSegmentsOfThisProcess() {
    std::set<int> ids;
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        if (fields >> key >> id >> perms >> size >> creator && creator == getpid())
            ids.insert(int(id));
    }
    return ids;
}

// GTK reads its scale once per process.
int setUpsInThisProcess = 0;

class WindowHostSmokeTest : public ::testing::Test {
protected:
    // One display for the process: GTK keeps its connection until the process ends.
    static void SetUpTestSuite() { display_ = std::make_unique<zel::test::XvfbDisplay>(); }
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override {
        display_->useInThisProcess();
        // The second case asks GDK for two pixels per point (its own process, as under CTest).
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .find("ScaleTwo") != std::string::npos)
            setenv("GDK_SCALE", "2", 1);
        // GTK's software GL (llvmpipe) compiles shaders with LLVM's JIT, whose frame
        // registration deadlocks with the sanitizer's slow unwinder: draw with Cairo instead.
        setenv("GSK_RENDERER", "cairo", 0);
        ASSERT_TRUE(gtk::WindowHost::initialize());
        ++setUpsInThisProcess;
        loop_ = gtk::WindowHost::createMainLoop();
        RunLoop::setMain(loop_);
    }
    void TearDown() override {
        host_.reset();
        window_.reset();
        Application::shared().reset();
        Screen::reset();
        if (loop_)
            loop_->runUntil([] { return false; }, 0.05);
        RunLoop::setMain(nullptr);
        loop_.reset();
    }

    void showTreeAndClick(int scale);

    /// The screen once it shows `colour`; none when it does not within the time.
    std::optional<ScreenImage> screenShowing(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            loop_->runUntil([] { return false; }, 0.1);
            auto image = zel::test::XScreen(display_->name()).grab();
            if (image.find({r, g, b}, 8))
                return image;
        }
        return std::nullopt;
    }

    static std::unique_ptr<zel::test::XvfbDisplay> display_;
    std::shared_ptr<GLibRunLoop> loop_;
    std::shared_ptr<Window> window_;
    std::unique_ptr<gtk::WindowHost> host_;
};

/// Shows a tree with a marker, a video with a view above it and a control; checks what the
/// server shows at `scale` pixels per point and that a click at the control fires it.
void WindowHostSmokeTest::showTreeAndClick(int scale) {
    window_ = Window::create();
    window_->makeKeyAndVisible();
    host_ = gtk::WindowHost::create(window_, {"window host smoke", 640, 360});
    ASSERT_NE(host_, nullptr);
    // The window is the screen, of a tablet that never turns; its size gives the size classes.
    EXPECT_EQ(window_->frame(), (Rect{0, 0, 640, 360}));
    EXPECT_EQ(Screen::bounds(), (Rect{0, 0, 640, 360}));
    EXPECT_EQ(Screen::traitCollection(),
              (TraitCollection{UserInterfaceSizeClass::regular, UserInterfaceSizeClass::compact}));
    EXPECT_EQ(Device::current().userInterfaceIdiom(), UserInterfaceIdiom::pad);

    auto marker = View::create({40, 40, 200, 120});
    marker->setBackgroundColor(Color::rgba(0, 128 / 255.0, 1));
    window_->addSubview(marker);
    auto video = OneColourVideo::create({300, 40, 240, 135});
    window_->addSubview(video);
    // Drawn above the picture, inside it.
    auto badge = View::create({20, 20, 40, 40});
    badge->setBackgroundColor(Color::rgba(1, 1, 0));
    video->addSubview(badge);
    auto button = Control::create({40, 220, 160, 80});
    button->setBackgroundColor(Color::rgba(0, 200 / 255.0, 0));
    int taps = 0;
    button->addAction([&taps](Control&, unsigned) { ++taps; }, touchUpInside);
    window_->addSubview(button);

    host_->show();
    auto image = screenShowing(0, 128, 255);
    ASSERT_TRUE(image) << "the window never showed the tree";
    if (Screen::scale() != scale && setUpsInThisProcess > 1)
        GTEST_SKIP() << "GTK was set up earlier in this process, at another scale";
    ASSERT_EQ(Screen::scale(), scale);
    // Points on the screen, from the window's origin.
    // Where a colour is on the screen.
    auto find = [&](std::uint8_t r, std::uint8_t g,
                    std::uint8_t b) -> std::optional<zel::test::ScreenRect> {
        auto region = image->find({r, g, b}, 8);
        return region ? std::optional(region->bounds) : std::nullopt;
    };
    auto blue = find(0, 128, 255);
    EXPECT_NEAR(blue->width, 200 * scale, 2);
    EXPECT_NEAR(blue->height, 120 * scale, 2);
    int x0 = blue->x - 40 * scale, y0 = blue->y - 40 * scale;
    auto at = [&](double points) { return int(points * scale); };

    auto magenta = find(255, 0, 255);
    if (!magenta) {
        auto path = (std::filesystem::temp_directory_path() / "window-host-smoke.png").string();
        image->writePng(path);
        auto p = image->at(x0 + at(420), y0 + at(150));
        FAIL() << "no video picture on screen (its middle is " << int(p.r) << "," << int(p.g) << ","
               << int(p.b) << "); the screen is in " << path;
    }
    EXPECT_NEAR(magenta->x, x0 + at(300), 2);
    EXPECT_NEAR(magenta->y, y0 + at(40), 2);
    EXPECT_NEAR(magenta->width, at(240), 2);
    EXPECT_NEAR(magenta->height, at(135), 2);
    auto yellow = find(255, 255, 0);
    ASSERT_TRUE(yellow) << "the view above the video is hidden beneath it";
    EXPECT_NEAR(yellow->x, x0 + at(320), 2);
    EXPECT_NEAR(yellow->width, at(40), 2);
    EXPECT_GE(host_->counts().presentedFrames, 1u);

    auto click = zel::test::PointerDriver(display_->name()).click(x0 + at(120), y0 + at(260));
    bool tapped = loop_->runUntil([&] { return taps > 0; }, 10);
    click->stop();
    EXPECT_TRUE(tapped);
    EXPECT_EQ(taps, 1);
}

std::unique_ptr<zel::test::XvfbDisplay> WindowHostSmokeTest::display_;

TEST_F(WindowHostSmokeTest, ShowsTheTreeWithItsVideoAndAClickFiresAControl) {
    showTreeAndClick(1);
}

TEST_F(WindowHostSmokeTest, AtScaleTwoEveryPointIsTwoPixels) {
    showTreeAndClick(2);
}

// What lies beneath a picture is left out where the picture covers whole pixels, and shows
// wherever it does not: beside a fitted picture, through the part of a pixel at its edge, and
// through a faded picture.
TEST_F(WindowHostSmokeTest, BeneathAPictureShowsWhereverThePictureDoesNotCoverItWhole) {
    window_ = Window::create();
    window_->makeKeyAndVisible();
    host_ = gtk::WindowHost::create(window_, {"beneath pictures", 640, 360});
    ASSERT_NE(host_, nullptr);
    auto beneath = View::create({0, 0, 640, 360});
    beneath->setBackgroundColor(Color::rgba(0, 128 / 255.0, 1));
    window_->addSubview(beneath);
    // 32 x 18 fitted into 180 x 180: the picture spans y 39.375 ... 140.625 of the view.
    auto fitted = FittedVideo::create({40, 40, 180, 180});
    fitted->setBackgroundColor(Color::rgba(0, 128 / 255.0, 1));
    window_->addSubview(fitted);
    auto yellow = View::create({300, 40, 200, 120});
    yellow->setBackgroundColor(Color::rgba(1, 1, 0));
    window_->addSubview(yellow);
    auto faded = OneColourVideo::create({320, 60, 160, 80});
    faded->setAlpha(0.5);
    window_->addSubview(faded);
    host_->show();
    auto image = screenShowing(255, 0, 255);
    ASSERT_TRUE(image) << "the window never showed the pictures";
    if (Screen::scale() != 1)
        GTEST_SKIP() << "GTK was set up earlier in this process, at another scale";
    auto blue = image->find({0, 128, 255}, 8);
    ASSERT_TRUE(blue);
    int x0 = blue->bounds.x, y0 = blue->bounds.y;
    auto expectAt = [&](int x, int y, int r, int g, int b, const char* what) {
        auto p = image->at(x0 + x, y0 + y);
        EXPECT_NEAR(p.r, r, 8) << what;
        EXPECT_NEAR(p.g, g, 8) << what;
        EXPECT_NEAR(p.b, b, 8) << what;
    };
    expectAt(130, 60, 0, 128, 255, "the band above the fitted picture");
    expectAt(130, 200, 0, 128, 255, "the band below the fitted picture");
    expectAt(130, 130, 255, 0, 255, "the fitted picture");
    // Rows 79 and 180 are five eighths picture, three eighths what is beneath.
    expectAt(130, 79, 159, 48, 255, "the pixel row at the picture's top edge");
    expectAt(130, 180, 159, 48, 255, "the pixel row at the picture's bottom edge");
    expectAt(400, 100, 255, 128, 128, "the faded picture over the yellow view");
}

// Cairo sends every frame to the X server through shared memory from a pool it drops once all
// of it is free: a window redrawn whole at every video frame must keep one pool rather than
// make, attach and fault in a segment per frame.
TEST_F(WindowHostSmokeTest, AWindowPlayingVideoKeepsOneSharedMemorySegment) {
    window_ = Window::create();
    window_->makeKeyAndVisible();
    host_ = gtk::WindowHost::create(window_, {"shared memory", 640, 360});
    ASSERT_NE(host_, nullptr);
    window_->addSubview(PlayingVideo::create({0, 0, 640, 360}));
    host_->show();
    ASSERT_TRUE(screenShowing(255, 0, 255)) << "the window never showed the video";

    std::set<int> seen;
    int samples = 0, samplesHoldingOne = 0;
    auto firstRedraws = host_->counts().redraws;
    for (; samples < 40; ++samples) {
        loop_->runUntil([] { return false; }, 0.025);
        auto now = sharedSegmentsOfThisProcess();
        seen.insert(now.begin(), now.end());
        samplesHoldingOne += now.size() == 1;
    }
    EXPECT_GE(host_->counts().redraws - firstRedraws, 10u) << "the video did not play";
    EXPECT_EQ(seen.size(), 1u) << "segments made while playing";
    EXPECT_EQ(samplesHoldingOne, samples) << "times a segment was held";
}

} // namespace
