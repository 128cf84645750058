#pragma once

#include "zel/testing/ChildProcess.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace zel::test {

/// A small window manager (openbox) on a test display, for what only a window manager does:
/// fullscreen, stacking, focus. Its configuration, cache and session files live in a folder
/// of its own that goes with it; session management is off. Start is bounded: the constructor
/// throws when it has not announced itself on the display in time.
class WindowManager {
public:
    static bool available();

    explicit WindowManager(const std::string& displayName, double startSeconds = 10.0);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    std::filesystem::path home_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace zel::test
