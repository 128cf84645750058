#pragma once

#include "zel/testing/display/ScreenImage.hpp"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct _XDisplay Display;

namespace zel::test {

/// A connection of our own to an X server, to read what it shows: pixels of the root window
/// (what a person sees, whoever drew it), where a client's window is, and its window-manager
/// state. Independent of the toolkit under test.
class XScreen {
public:
    /// Throws std::runtime_error when the display cannot be opened.
    explicit XScreen(const std::string& displayName);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    ScreenRect bounds() const;
    /// The screen's pixels inside `area` (clipped to the screen).
    ScreenImage grab(const ScreenRect& area) const;
    ScreenImage grab() const { return grab(bounds()); }

    /// Client windows (those that carry `_NET_WM_PID`) of process `pid`.
    std::vector<unsigned long> windowsOf(pid_t pid) const;
    /// The first client window named `title` (`_NET_WM_NAME` or `WM_NAME`).
    std::optional<unsigned long> windowNamed(const std::string& title) const;
    /// The window's inside in root coordinates, when it exists and is mapped.
    std::optional<ScreenRect> windowRect(unsigned long window) const;
    /// Whether the window's `_NET_WM_STATE` holds `_NET_WM_STATE_FULLSCREEN`.
    bool isFullscreen(unsigned long window) const;
    /// Asks the window's client to close it, as a window manager's close button does
    /// (`WM_DELETE_WINDOW`).
    void requestClose(unsigned long window) const;
    /// Whether a window manager has announced itself (`_NET_SUPPORTING_WM_CHECK`).
    bool windowManagerRunning() const;

private:
    Display* display_ = nullptr;
};

} // namespace zel::test
