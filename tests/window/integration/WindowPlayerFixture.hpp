#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerObserver.hpp"
#include "zel/controllayers/ZelPlayerControlLayerDefault.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/platform/ui/gtk/PlayerWidget.hpp"
#include "zel/platform/ui/gtk/WindowHost.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/display/WindowManager.hpp"
#include "zel/testing/display/XScreen.hpp"
#include "zel/testing/display/XvfbDisplay.hpp"

#include <gtest/gtest.h>

typedef struct _GtkWindow GtkWindow;

#include <functional>
#include <memory>
#include <optional>

namespace zel::test {

/// A player with the default control layer, in a GTK window on a virtual X server of the
/// test's own, playing a flat-coloured stream from 127.0.0.1: what a person sees is read back
/// from the X server, what a person does is real pointer input. The window (960x540) holds a
/// 640x360 player container away from its edges, so that the picture has a place to be and
/// places not to be.
class WindowPlayerFixture : public ::testing::Test {
protected:
    /// With a window manager (for full screen); SetUp starts it before the window opens. In a
    /// widget: the host's own GTK window holds a button 160 points wide and, beside it, the
    /// player's tree in a `PlayerWidget` (800x540), whose full screen is the player's.
    explicit WindowPlayerFixture(bool withWindowManager = false, bool inWidget = false)
        : withWindowManager_(withWindowManager), inWidget_(inWidget) {}

    void SetUp() override;
    void TearDown() override;

    /// Runs the real loop until `done` holds or `seconds` pass.
    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0);
    /// Runs the loop until what the X server shows in `area` satisfies `seen`, looking every
    /// 50 ms; `last` gets the last look. A look at the screen takes long enough under the
    /// sanitizers that, taken at every turn of the loop, it would keep GTK's redraw (a source
    /// of low priority) from ever running.
    bool waitForScreen(const ScreenRect& area, const std::function<bool(const ScreenImage&)>& seen,
                       double seconds = 10.0, ScreenImage* last = nullptr);
    /// Runs the loop until xdotool has sent its events; true when it succeeded.
    bool finish(ChildProcess& pointerInput);

    /// Where `view` is on the X screen (its bounds through the ui window and the X window).
    ScreenRect onScreen(const platform::ui::View& view) const;
    ScreenRect onScreen(const platform::ui::Rect& inWindow) const;
    /// The mapped X window of the host, once there is one.
    std::optional<unsigned long> hostWindow() const;

    std::shared_ptr<ZelPlayerControlLayerDefault> controlLayer() const;
    /// Keeps the controls shown and waits until the toggle's icon is on screen.
    void showControls();
    /// The light pixels of an icon drawn above the video.
    static int iconPixels(const ScreenImage& image);
    double positionSeconds() const;
    bool isPlaying() const;

    /// Lets the player go as a host does when its window closes; true once it has.
    bool releasePlayer();

    std::unique_ptr<XvfbDisplay> display_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<XScreen> screen_;
    std::unique_ptr<PointerDriver> pointer_;
    std::unique_ptr<GstTestPlatform> gst_;
    platform::ui::ViewControllerPtr root_;
    platform::ui::WindowPtr window_;
    platform::ui::ViewPtr container_;
    std::unique_ptr<platform::ui::gtk::WindowHost> host_;
    /// In a widget: the host's window, its button (and its clicks) and the widget.
    GtkWindow* hostGtkWindow_ = nullptr;
    int hostButtonClicks_ = 0;
    std::unique_ptr<platform::ui::gtk::PlayerWidget> widget_;
    std::shared_ptr<ZelPlayer> player_;

    /// The player's full screen made the window's, or the widget's.
    struct FullscreenLink : ZelPlayerObserver {
        platform::ui::gtk::WindowHost* host = nullptr;
        platform::ui::gtk::PlayerWidget* widget = nullptr;
        void zelPlayerDidChangePlayerModeState(ZelPlayer&, ZelPlayerModeState state) override {
            const bool fullscreen = state == ZelPlayerModeState::fullscreen;
            if (host && host->isFullscreen() != fullscreen)
                host->setFullscreen(fullscreen);
            if (widget && widget->isFullscreen() != fullscreen)
                widget->setFullscreen(fullscreen);
        }
    };
    std::shared_ptr<FullscreenLink> fullscreenLink_;

private:
    /// The host's window with its button and the player widget, shown.
    void openWidgetHost();

    bool withWindowManager_;
    bool inWidget_;
    /// Where the widget's top-left corner is in the host's window, in points.
    platform::ui::Point widgetOrigin_;
    std::optional<unsigned long> hostXWindow_;
};

} // namespace zel::test
