#pragma once

#include "zel/testing/ChildProcess.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel::test {

/// Real pointer input on an X display through xdotool (XTEST: the server makes the events,
/// as for a mouse). Each call starts xdotool and returns it running, so that the caller keeps
/// its own main loop turning while the events arrive (it has sent them all once it exits 0).
class PointerDriver {
public:
    static bool available();

    explicit PointerDriver(std::string displayName);

    /// Moves to (x, y) in screen coordinates and clicks the left button.
    std::unique_ptr<ChildProcess> click(int x, int y) const;
    /// Presses at `from`, moves in `steps` steps to `to` and releases there.
    std::unique_ptr<ChildProcess> drag(int fromX, int fromY, int toX, int toY, int steps = 8) const;
    /// Moves the pointer without a click.
    std::unique_ptr<ChildProcess> moveTo(int x, int y) const;
    /// Presses and releases `key` (an X key name: "Escape") in the focused window.
    std::unique_ptr<ChildProcess> pressKey(const std::string& key) const;
    /// Resizes the X window `window` to `width` × `height` pixels, as a person dragging its
    /// corner would.
    std::unique_ptr<ChildProcess> resizeWindow(unsigned long window, int width, int height) const;

private:
    std::unique_ptr<ChildProcess> run(std::vector<std::string> arguments) const;
    std::string display_;
};

} // namespace zel::test
