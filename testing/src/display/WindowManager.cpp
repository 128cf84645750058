/*
 * Runs an openbox process on a given X display for as long as the object lives, with its settings
 * and home in a temporary folder of its own. The constructor writes the configuration, starts the
 * child and returns only once a probe window has become visible. Both waits for readiness share
 * one deadline. If a step after the folder is made fails, the constructor drops the child, deletes
 * the folder and rethrows; the destructor cleans up in the same order.
 */
#include "zel/testing/display/WindowManager.hpp"
#include "zel/testing/OnPath.hpp"
#include "zel/testing/display/XScreen.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include <X11/Xlib.h>

namespace zel::test {

namespace {

using Clock = std::chrono::steady_clock;

// One desktop, new windows focused, no animations: what a test needs and nothing to wait on.
constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
)";

/// Whether the manager maps a new window before `deadline`. It announces itself before it
/// manages anything, so only a window of ours that it mapped shows that it is ready.
bool managesWindows(const std::string& displayName, Clock::time_point deadline,
                    ChildProcess& manager) {
    // Constructing this also installs the process-wide Xlib handler that ignores errors, so a
    // failed request on the second connection below does not end the process.
    XScreen screen(displayName);
    while (!screen.windowManagerRunning()) {
        // A manager that has already exited ends the wait at once instead of using up the
        // remaining time.
        if (Clock::now() >= deadline || !manager.running())
            return false;
        usleep(10000);
    }
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    bool mapped = false;
    for (int tries = 0; !mapped && Clock::now() < deadline && manager.running(); ++tries) {
        // A request made while it starts up may be dropped: asked again every 100 ms.
        if (tries % 10 == 0) {
            XMapWindow(display, probe);
            XFlush(display);
        }
        XWindowAttributes attributes{};
        // IsViewable needs every ancestor to be mapped too, so a probe inside a frame that is not
        // shown yet does not count.
        mapped =
            XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsViewable;
        if (!mapped)
            usleep(10000);
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return mapped;
}

} // namespace

bool WindowManager::available() {
    return onPath("openbox");
}

WindowManager::WindowManager(const std::string& displayName, double startSeconds) {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, which then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zel-wm-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("window manager: cannot make its folder");
    home_ = pattern;
    const auto config = home_ / "rc.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openbox reads it.
    std::ofstream(config) << kConfig;
    const auto folder = home_.string();
    try {
        process_ = std::make_unique<ChildProcess>(ChildProcess::Options{
            .argv = {"openbox", "--sm-disable", "--config-file", config.string()},
            .environment = {{"DISPLAY", displayName},
                            {"HOME", folder},
                            {"XDG_CONFIG_HOME", folder},
                            {"XDG_CACHE_HOME", folder},
                            {"XDG_DATA_HOME", folder},
                            {"XDG_STATE_HOME", folder},
                            {"SESSION_MANAGER", ""}}});
        // startSeconds may be fractional: 1.5 gives a deadline 1500 ms after the launch.
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(startSeconds));
        if (!managesWindows(displayName, deadline, *process_))
            throw std::runtime_error("the window manager did not start within the time allowed");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the cleanup is repeated here.
        // The error_code overload keeps a failed removal from replacing the exception being
        // rethrown.
        process_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
        throw;
    }
}

WindowManager::~WindowManager() {
    // The child goes first, because its home and configuration are in the folder removed next.
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

} // namespace zel::test
