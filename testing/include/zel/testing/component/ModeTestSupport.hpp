/*
 * Sets up the portrait phone on which player modes are tested and records what a mode reports. The
 * fixture shows a window whose root controller has adjustable rotation answers, and tests change
 * those fields to steer which orientations the host allows. Mode callbacks land in the observer's
 * events, while the extra animation writes to a separate log. Application, animation switch and
 * notification centre are shared across tests, so the fixture resets them around each one.
 */
#pragma once

#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::test {

/// The host's root controller; portrait-only unless told otherwise.
class HostController : public platform::ui::ViewController {
public:
    bool autorotate = true;
    unsigned mask = platform::ui::maskPortrait;
    bool shouldAutorotate() const override { return autorotate; }
    unsigned supportedInterfaceOrientations() const override { return mask; }

protected:
    friend class platform::ui::ViewController;
    HostController() = default;
};

class RecordingModeObserver : public ZelPlayerModeObserver {
public:
    std::vector<std::string> events;
    void didFinishPresenting(ZelPlayerMode&) override { events.push_back("didFinishPresenting"); }
    void willChangeToFullscreen(ZelPlayerMode&) override { events.push_back("willFullscreen"); }
    void didChangeToFullscreen(ZelPlayerMode&) override { events.push_back("didFullscreen"); }
    void willChangeToInline(ZelPlayerMode&) override { events.push_back("willInline"); }
    void didChangeToInline(ZelPlayerMode&) override { events.push_back("didInline"); }
};

class ApplicationDelegateStub : public platform::ui::ApplicationDelegate {
public:
    // Empty by default, which means the delegate answers with no mask at all. That is different
    // from a mask of 0, which is an answer that allows nothing.
    std::optional<unsigned> mask;
    std::optional<unsigned>
    applicationSupportedInterfaceOrientationsForWindow(platform::ui::Application&,
                                                       platform::ui::Window*) override {
        return mask;
    }
};

/// A phone in portrait with the host's window shown and key.
class ModeTest : public ::testing::Test {
protected:
    ModeTest() {
        // Earlier tests may have left shared state behind, so it is cleared before this test's
        // window is made key.
        platform::ui::Application::shared().reset();
        platform::ui::View::setAnimationsEnabled(true);
        host = platform::ui::ViewController::make<HostController>();
        appWindow = platform::ui::Window::create();
        appWindow->setRootViewController(host);
        appWindow->makeKeyAndVisible();
    }
    ~ModeTest() override {
        platform::ui::Application::shared().reset();
        platform::ui::View::setAnimationsEnabled(true);
        platform::NotificationCenter::defaultCenter().reset();
    }

    SimPlatform sim;
    std::shared_ptr<HostController> host;
    platform::ui::WindowPtr appWindow;
    std::shared_ptr<RecordingModeObserver> observer = std::make_shared<RecordingModeObserver>();
    std::vector<std::string> animationLog;

    /// An extra animation that logs each call.
    ZelPlayerModeStateChangeAnimation loggingAnimation() {
        // The callbacks capture the address of the log and not a copy, so they write into the
        // fixture's own list and must not run after the fixture is gone.
        auto* log = &animationLog;
        return {this,
                [log](ZelPlayerModeState state, platform::ui::Rect frame, double duration) {
                    // Sizes lose their fraction and the duration is cut, not rounded, to three
                    // characters. A 375 by 211 frame over 0.25 gives "375x211 0.2", because
                    // "0.250000" is cut to "0.2".
                    log->push_back(std::string("animate ") + toString(state) + " " +
                                   std::to_string(int(frame.width())) + "x" +
                                   std::to_string(int(frame.height())) + " " +
                                   std::to_string(duration).substr(0, 3));
                },
                [log](ZelPlayerModeState state, platform::ui::Rect) {
                    log->push_back(std::string("completed ") + toString(state));
                }};
    }
};

} // namespace zel::test
