/*
 * Starts an Xvfb server with one 24-bit screen, learns its display number through a pipe, and
 * stops it on destruction. On request it also points this process's environment at the server,
 * remembering the earlier values so that the destructor can put them back.
 */
#include "zel/testing/display/XvfbDisplay.hpp"
#include "zel/testing/OnPath.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace zel::test {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// An unset variable and one set to an empty string are kept apart: the first is removed again, the
// second is set again.
void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

bool XvfbDisplay::available() {
    return onPath("Xvfb");
}

XvfbDisplay::XvfbDisplay(int width, int height, double startSeconds)
    : width_(width), height_(height) {
    // The server picks a free display number and writes it to this pipe once it accepts
    // connections: no guessing at numbers, no race with other test processes.
    int ready[2];
    // O_CLOEXEC keeps both ends out of unrelated children; the write end is handed to the server
    // explicitly through keepDescriptors.
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("Xvfb: pipe failed");
    try {
        server_ = std::make_unique<ChildProcess>(ChildProcess::Options{
            .argv = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                     "tcp", "-noreset"},
            .keepDescriptors = {ready[1]}});
    } catch (...) {
        close(ready[0]);
        close(ready[1]);
        throw;
    }
    // With the parent's copy of the write end closed, the pipe reaches end of file if the server
    // exits without writing a number.
    close(ready[1]);
    LineReader displayNumber(ready[0]);
    const auto number = displayNumber.readLine(startSeconds);
    if (!number || number->empty()) {
        server_->stop();
        throw std::runtime_error("Xvfb did not start within the time allowed");
    }
    // A line reading 99 becomes the display name ":99".
    name_ = ":" + *number;
}

XvfbDisplay::~XvfbDisplay() {
    if (environmentChanged_) {
        restore("DISPLAY", previousDisplay_);
        restore("WAYLAND_DISPLAY", previousWayland_);
    }
    server_->stop();
}

void XvfbDisplay::useInThisProcess() {
    // Only the first call saves the old values; a second one would otherwise record this server's
    // own name as the value to restore.
    if (!environmentChanged_) {
        previousDisplay_ = variable("DISPLAY");
        previousWayland_ = variable("WAYLAND_DISPLAY");
        environmentChanged_ = true;
    }
    setenv("DISPLAY", name_.c_str(), 1);
    // Toolkits that prefer Wayland would otherwise connect to the user's session instead of this
    // server.
    unsetenv("WAYLAND_DISPLAY");
}

} // namespace zel::test
