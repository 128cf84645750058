// The window host on a real X server (Xvfb): what the server shows is read back from it, and a
// real pointer click (xdotool) goes through GTK into the view tree.
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"
#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/display/XScreen.hpp"
#include "zel/testing/display/XvfbDisplay.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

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

class WindowHostSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<zel::test::XvfbDisplay>();
        display_->useInThisProcess();
        screen_ = std::make_unique<zel::test::XScreen>(display_->name());
        // GTK's software GL (llvmpipe) compiles shaders with LLVM's JIT, whose frame
        // registration deadlocks with the sanitizer's slow unwinder: draw with Cairo instead.
        setenv("GSK_RENDERER", "cairo", 0);
        ASSERT_TRUE(gtk::WindowHost::initialize());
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

    /// The screen once it shows `colour`; none when it does not within the time.
    std::optional<ScreenImage> screenShowing(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            loop_->runUntil([] { return false; }, 0.1);
            auto image = screen_->grab();
            if (image.find({r, g, b}, 8))
                return image;
        }
        return std::nullopt;
    }

    std::unique_ptr<zel::test::XvfbDisplay> display_;
    std::unique_ptr<zel::test::XScreen> screen_;
    std::shared_ptr<GLibRunLoop> loop_;
    std::shared_ptr<Window> window_;
    std::unique_ptr<gtk::WindowHost> host_;
};

TEST_F(WindowHostSmokeTest, ShowsTheTreeWithItsVideoAndAClickFiresAControl) {
    window_ = Window::create();
    window_->makeKeyAndVisible();
    host_ = gtk::WindowHost::create(window_, {"window host smoke", 640, 360});
    ASSERT_NE(host_, nullptr);
    EXPECT_EQ(window_->frame(), (Rect{0, 0, 640, 360}));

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
    auto blue = image->find({0, 128, 255}, 8)->bounds;
    EXPECT_NEAR(blue.width, 200, 2);
    EXPECT_NEAR(blue.height, 120, 2);
    int x0 = blue.x - 40, y0 = blue.y - 40;

    auto found = image->find({255, 0, 255}, 8);
    if (!found) {
        auto path = (std::filesystem::temp_directory_path() / "window-host-smoke.png").string();
        image->writePng(path);
        auto p = image->at(x0 + 420, y0 + 150);
        FAIL() << "no video picture on screen (its middle is " << int(p.r) << "," << int(p.g) << ","
               << int(p.b) << "); the screen is in " << path;
    }
    auto magenta = found->bounds;
    EXPECT_NEAR(magenta.x, x0 + 300, 2);
    EXPECT_NEAR(magenta.y, y0 + 40, 2);
    EXPECT_NEAR(magenta.width, 240, 2);
    EXPECT_NEAR(magenta.height, 135, 2);
    auto yellow = image->find({255, 255, 0}, 8);
    ASSERT_TRUE(yellow) << "the view above the video is hidden beneath it";
    EXPECT_NEAR(yellow->bounds.x, x0 + 320, 2);
    EXPECT_NEAR(yellow->bounds.width, 40, 2);
    EXPECT_GE(host_->counts().presentedFrames, 1u);

    auto click = zel::test::PointerDriver(display_->name()).click(x0 + 120, y0 + 260);
    bool tapped = loop_->runUntil([&] { return taps > 0; }, 10);
    click->stop();
    EXPECT_TRUE(tapped);
    EXPECT_EQ(taps, 1);
}

} // namespace
