#pragma once

#include "zel/testing/ChildProcess.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel::test {

/// A virtual X server of our own (`Xvfb`, local connections only) on a display number it
/// picks free itself, running until the object goes. Start is bounded; a server that does not
/// answer in time is killed and the constructor throws.
class XvfbDisplay {
public:
    static bool available();

    explicit XvfbDisplay(int width = 1280, int height = 800, double startSeconds = 10.0);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// ":N"
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    /// Points this process's DISPLAY at the server (and hides a Wayland one, so that a
    /// toolkit opens this display); the previous values come back when the object goes.
    void useInThisProcess();

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    int width_;
    int height_;
    bool environmentChanged_ = false;
    std::optional<std::string> previousDisplay_;
    std::optional<std::string> previousWayland_;
};

} // namespace zel::test
