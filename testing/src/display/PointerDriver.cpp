#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/OnPath.hpp"

#include <unistd.h>
#include <utility>

namespace zel::test {

bool PointerDriver::available() {
    return onPath("xdotool");
}

PointerDriver::PointerDriver(std::string displayName) : display_(std::move(displayName)) {}

std::unique_ptr<ChildProcess> PointerDriver::run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    return std::make_unique<ChildProcess>(ChildProcess::Options{
        .argv = std::move(arguments), .environment = {{"DISPLAY", display_}}});
}

std::unique_ptr<ChildProcess> PointerDriver::click(int x, int y) const {
    return run({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

std::unique_ptr<ChildProcess> PointerDriver::moveTo(int x, int y) const {
    return run({"mousemove", std::to_string(x), std::to_string(y)});
}

std::unique_ptr<ChildProcess> PointerDriver::pressKey(const std::string& key) const {
    return run({"key", key});
}

std::unique_ptr<ChildProcess> PointerDriver::resizeWindow(unsigned long window, int width,
                                                          int height) const {
    return run(
        {"windowsize", std::to_string(window), std::to_string(width), std::to_string(height)});
}

std::unique_ptr<ChildProcess> PointerDriver::drag(int fromX, int fromY, int toX, int toY,
                                                  int steps) const {
    // No --sync anywhere: it waits forever for a move to where the pointer already is. The
    // server handles the fake events in order, so each press lands where the move before went.
    std::vector<std::string> arguments{"mousemove", std::to_string(fromX), std::to_string(fromY),
                                       "mousedown", "1"};
    steps = steps < 1 ? 1 : steps;
    for (int i = 1; i <= steps; ++i) {
        const int x = fromX + (toX - fromX) * i / steps;
        const int y = fromY + (toY - fromY) * i / steps;
        // A short pause between moves, as a hand makes: a drag gesture sees motion, not a jump.
        arguments.insert(arguments.end(),
                         {"sleep", "0.02", "mousemove", std::to_string(x), std::to_string(y)});
    }
    arguments.insert(arguments.end(), {"mouseup", "1"});
    return run(std::move(arguments));
}

} // namespace zel::test
