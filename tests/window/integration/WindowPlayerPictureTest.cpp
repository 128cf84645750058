// The player as a person meets it: in a GTK window on an X server, seen through the X server's
// own picture and used with real pointer input.
#include "WindowPlayerFixture.hpp"

#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"
#include "zel/testing/media/HlsSolidColorTestMedia.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zel;
using namespace zel::test;

namespace {

constexpr Rgb kStreamColor{HlsSolidColorTestMedia::red, HlsSolidColorTestMedia::green,
                           HlsSolidColorTestMedia::blue};
// 4:2:0 video, colour conversion and scaling move a flat colour by a few steps.
constexpr int kTolerance = 20;

using WindowPlayerTest = WindowPlayerFixture;

class WindowPlayerWithWindowManagerTest : public WindowPlayerFixture {
protected:
    WindowPlayerWithWindowManagerTest() : WindowPlayerFixture(true) {}
};

/// The share of `area` showing the stream's green, however dimmed.
double pictureShare(const ScreenImage& image, const ScreenRect& area) {
    const auto inside = area.intersected(image.area());
    int green = 0;
    for (int y = inside.y; y < inside.bottom(); ++y)
        for (int x = inside.x; x < inside.right(); ++x) {
            const auto p = image.at(x, y);
            green += p.g >= 40 && p.g > 2 * p.r && 2 * p.g > 3 * p.b;
        }
    return inside.width && inside.height ? double(green) / (inside.width * inside.height) : 0.0;
}

/// Keeps what the X server showed when a check failed, for the person who reads the log.
std::string keep(const ScreenImage& image, const char* name) {
    const auto path = ::testing::TempDir() + name + ".png";
    image.writePng(path);
    return " (screen kept in " + path + ")";
}

/// The stream's picture spans the whole width of `screen` (16:9 on the 1280x800 screen).
std::function<bool(const ScreenImage&)> pictureAcross(const ScreenRect& screen) {
    return [screen](const ScreenImage& shown) {
        const auto picture = shown.find(kStreamColor, kTolerance);
        return picture && picture->bounds.width >= screen.width - 4;
    };
}

} // namespace

TEST_F(WindowPlayerTest, ShowsTheStreamWhereThePlayerIsAndTheControlsAboveIt) {
    const auto player = onScreen(*container_);
    const auto window = screen_->windowRect(*hostWindow());
    ASSERT_TRUE(window);
    // Once the controls have faded out, the stream's picture fills the player's place...
    ScreenImage image;
    ASSERT_TRUE(waitForScreen(
        *window,
        [&](const ScreenImage& shown) {
            return shown.fraction(kStreamColor, kTolerance, player) > 0.95;
        },
        15.0, &image))
        << keep(image, "window-picture");
    // ...exactly, and is nowhere else in the window.
    const auto picture = image.find(kStreamColor, kTolerance);
    ASSERT_TRUE(picture);
    EXPECT_NEAR(picture->bounds.x, player.x, 1) << keep(image, "window-picture");
    EXPECT_NEAR(picture->bounds.y, player.y, 1);
    EXPECT_NEAR(picture->bounds.right(), player.right(), 1);
    EXPECT_NEAR(picture->bounds.bottom(), player.bottom(), 1);
    EXPECT_GE(picture->pixels, player.width * player.height * 95 / 100);

    // The controls come back above it: the toggle's icon inside the player, the picture
    // (dimmed behind the controls) around it.
    showControls();
    image = screen_->grab(*window);
    const auto toggle = onScreen(*controlLayer()->playPauseToggleButton());
    EXPECT_EQ(toggle.intersected(player), toggle);
    EXPECT_GE(iconPixels(screen_->grab(toggle)), 30) << keep(image, "window-controls");
    const ScreenRect besideToggle{toggle.x - 3 * toggle.width, toggle.y, 2 * toggle.width,
                                  toggle.height};
    EXPECT_GT(pictureShare(image, besideToggle), 0.9) << keep(image, "window-controls");
}

TEST_F(WindowPlayerTest, APointerClickOnThePlayPauseControlPausesTheSession) {
    showControls();
    ASSERT_TRUE(isPlaying());
    const auto toggle = onScreen(*controlLayer()->playPauseToggleButton());
    const auto playingIcon = screen_->grab(toggle);

    auto click = pointer_->click(toggle.x + toggle.width / 2, toggle.y + toggle.height / 2);
    ASSERT_TRUE(finish(*click));
    ASSERT_TRUE(waitUntil([&] { return !isPlaying(); }, 5.0)) << "the click did not pause";
    // The control shows the new state on screen, and the picture stands still.
    EXPECT_TRUE(waitForScreen(
        toggle, [&](const ScreenImage& shown) { return shown.differs(playingIcon, 40); }, 5.0))
        << keep(screen_->grab(toggle), "toggle-after-click");
    const double pausedAt = positionSeconds();
    waitUntil([] { return false; }, 1.0);
    EXPECT_NEAR(positionSeconds(), pausedAt, 0.1);

    // A second click plays on from there.
    auto again = pointer_->click(toggle.x + toggle.width / 2, toggle.y + toggle.height / 2);
    ASSERT_TRUE(finish(*again));
    EXPECT_TRUE(waitUntil([&] { return isPlaying() && positionSeconds() > pausedAt + 0.3; }, 5.0));
}

TEST_F(WindowPlayerTest, ADragOnTheProgressSliderSeeks) {
    showControls();
    const auto slider = controlLayer()->progressSlider();
    ASSERT_TRUE(waitUntil([&] { return slider->maximumValue() > slider->minimumValue(); }));
    const auto bounds = slider->bounds();
    const auto track = slider->trackRect(bounds);
    const auto thumb =
        onScreen(slider->convertTo(slider->thumbRect(bounds, track, slider->value()), nullptr));
    const auto trackOnScreen = onScreen(slider->convertTo(track, nullptr));
    const int y = thumb.y + thumb.height / 2;
    const int toX = trackOnScreen.x + trackOnScreen.width * 3 / 4;
    const double before = positionSeconds();
    ASSERT_LT(before, 10.0);

    auto drag = pointer_->drag(thumb.x + thumb.width / 2, y, toX, y);
    ASSERT_TRUE(finish(*drag));
    // Three quarters of the track: about three quarters into the 30 s stream.
    EXPECT_TRUE(waitUntil([&] { return positionSeconds() > 18.0; }, 10.0))
        << "position " << positionSeconds() << " s after the drag";
    EXPECT_LT(positionSeconds(), 27.0);
}

TEST_F(WindowPlayerWithWindowManagerTest, TheFullscreenControlMakesTheWindowFullscreen) {
    showControls();
    const auto button = onScreen(*controlLayer()->fullscreenButton());
    auto click = pointer_->click(button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(finish(*click));

    const auto screen = screen_->bounds();
    ASSERT_TRUE(waitUntil([&] {
        const auto id = hostWindow();
        return id && screen_->isFullscreen(*id) && screen_->windowRect(*id) == screen;
    })) << "the window manager never made the window full screen";
    // GTK hears of it from the window manager too.
    EXPECT_TRUE(waitUntil([&] { return host_->isFullscreen(); }));
    EXPECT_EQ(player_->currentPlayerMode(), ZelPlayerModeState::fullscreen);
    // The picture follows: 16:9 across the whole width of the 1280x800 screen.
    ScreenImage image;
    EXPECT_TRUE(waitForScreen(screen, pictureAcross(screen), 10.0, &image))
        << keep(image, "fullscreen");
}

TEST_F(WindowPlayerTest, ClosingTheWindowLeavesNothingAlive) {
    auto session = ZelPlayerTestPeer::mediaSession(*player_);
    std::vector<std::weak_ptr<const void>> made{player_,
                                                session,
                                                session->asset(),
                                                ZelPlayerTestPeer::layerManager(*player_),
                                                ZelPlayerTestPeer::mode(*player_),
                                                controlLayer()};
    session.reset();
    // What a host does when its window is closed: let the player go.
    bool released = false;
    host_->onCloseRequest = [&] {
        player_->release([&released] { released = true; });
        player_.reset();
    };
    // The close button of a window manager: the X server's close request to the window.
    screen_->requestClose(*hostWindow());
    ASSERT_TRUE(waitUntil([&] { return released && !host_->isOpen(); }))
        << "the window did not close, or the player was not released";
    EXPECT_TRUE(waitUntil([&] {
        return !hostWindow() && container_->subviews().empty() &&
               std::all_of(made.begin(), made.end(), [](const auto& w) { return w.expired(); });
    })) << "something of the player outlived its window";
    EXPECT_FALSE(hostWindow());
    gst_->stop();
    EXPECT_EQ(platform::av::GstMediaBackend::pendingTeardownCount(), 0);
}

namespace {

/// The player in a widget of a host's own GTK window, beside the host's button.
class WidgetPlayerTest : public WindowPlayerFixture {
protected:
    WidgetPlayerTest() : WindowPlayerFixture(false, true) {}
};

class WidgetPlayerWithWindowManagerTest : public WindowPlayerFixture {
protected:
    WidgetPlayerWithWindowManagerTest() : WindowPlayerFixture(true, true) {}
};

TEST_F(WidgetPlayerTest, TheHostsButtonAndThePlayersControlEachTakeTheirClick) {
    showControls();
    ASSERT_TRUE(isPlaying());
    const auto toggle = onScreen(*controlLayer()->playPauseToggleButton());
    ASSERT_TRUE(
        finish(*pointer_->click(toggle.x + toggle.width / 2, toggle.y + toggle.height / 2)));
    EXPECT_TRUE(waitUntil([&] { return !isPlaying(); }, 5.0)) << "the click did not pause";

    // The host's button, left of the widget, works as before and leaves the player alone.
    const auto window = screen_->windowRect(*hostWindow());
    ASSERT_TRUE(window);
    ASSERT_TRUE(finish(*pointer_->click(window->x + 80, window->y + 270)));
    EXPECT_TRUE(waitUntil([&] { return hostButtonClicks_ == 1; }, 5.0));
    EXPECT_FALSE(isPlaying());
}

TEST_F(WidgetPlayerWithWindowManagerTest, TheFullscreenControlFillsTheScreenAndEscapeComesBack) {
    const auto window = screen_->windowRect(*hostWindow());
    ASSERT_TRUE(window);
    showControls();
    const auto button = onScreen(*controlLayer()->fullscreenButton());
    ASSERT_TRUE(
        finish(*pointer_->click(button.x + button.width / 2, button.y + button.height / 2)));
    ASSERT_TRUE(waitUntil([&] { return widget_->isFullscreen(); })) << "no full screen";
    EXPECT_EQ(player_->currentPlayerMode(), ZelPlayerModeState::fullscreen);
    // The picture fills the screen's width: 16:9 across the whole 1280x800 screen.
    const auto screen = screen_->bounds();
    ScreenImage image;
    EXPECT_TRUE(waitForScreen(screen, pictureAcross(screen), 10.0, &image))
        << keep(image, "widget-fullscreen");
    EXPECT_FALSE(screen_->isFullscreen(*hostWindow())) << "the host's window went full screen";

    ASSERT_TRUE(finish(*pointer_->pressKey("Escape")));
    EXPECT_TRUE(waitUntil([&] {
        return !widget_->isFullscreen() &&
               player_->currentPlayerMode() == ZelPlayerModeState::inline_;
    })) << "Escape did not bring the player back";
    EXPECT_EQ(screen_->windowRect(*hostWindow()), window) << "the host's window moved";
    // The picture is back in its container inside the widget.
    const auto container = onScreen(*container_);
    EXPECT_TRUE(waitForScreen(
        container, [&](const ScreenImage& shown) { return pictureShare(shown, container) > 0.5; },
        10.0, &image))
        << keep(image, "widget-after-fullscreen");
}

} // namespace
