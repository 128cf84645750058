#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zel::test {

/// A virtual X display for window tests: `Xvfb` on a display number it picks itself (free
/// ones only), without TCP, started within a bound and stopped with its object, a failed test
/// included. Put `name()` into `DISPLAY` before GTK opens its connection.
class XvfbDisplay {
public:
    /// Starts `Xvfb -screen 0 WxHx24 -nolisten tcp`; `started()` says whether it answered
    /// within `timeoutSeconds`.
    XvfbDisplay(int width = 1280, int height = 800, double timeoutSeconds = 10);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool started() const { return pid_ > 0 && !name_.empty(); }
    /// ":N".
    const std::string& name() const { return name_; }
    /// Sets `DISPLAY` to this display (and unsets `WAYLAND_DISPLAY`) for the process.
    void makeDefault() const;
    /// Why it did not start.
    const std::string& error() const { return error_; }

    /// Stops the server (also done by the destructor).
    void stop();

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

/// The whole screen of an X display as 8-bit RGB rows, read from the server itself (GStreamer's
/// `ximagesrc`), as a person would see it.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0;
    };
    Pixel at(int x, int y) const;
    /// The smallest box holding every pixel within `tolerance` of the colour on each channel;
    /// none when no pixel is. `{x, y, width, height}`.
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
        int count = 0;
    };
    std::optional<Box> find(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                            int tolerance = 8) const;
    bool writePng(const std::string& path) const;
};

/// Reads the screen of `display` (":N"); none when it cannot.
std::optional<ScreenImage> captureScreen(const std::string& display);

/// Runs a program with `DISPLAY` set to `display`, waiting at most `timeoutSeconds`; its exit
/// code, or -1 when it could not run or was stopped for taking too long. The caller's own loop
/// does not run meanwhile: use `startWithDisplay` when it must.
int runWithDisplay(const std::string& display, const std::vector<std::string>& argv,
                   double timeoutSeconds = 10);
/// Starts a program with `DISPLAY` set, without waiting; `finishedWithin` reaps it.
pid_t startWithDisplay(const std::string& display, const std::vector<std::string>& argv);
/// Whether `pid` has ended (reaped), without waiting; its exit code goes to `code`.
bool hasFinished(pid_t pid, int* code = nullptr);
/// Stops `pid` (SIGKILL) when it still runs, and reaps it.
void stopProcess(pid_t pid);

} // namespace zel::test
