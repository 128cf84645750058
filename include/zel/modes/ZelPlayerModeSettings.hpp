#pragma once

#include "zel/platform/ui/Orientation.hpp"

#include <memory>
#include <optional>

namespace zel {

namespace platform::ui {
class View;
class Window;
} // namespace platform::ui

/// What the inline mode needs from the host: its container view and application window.
struct ZelPlayerModeSettingsInline {
    /// The window defaults to the application's key window, else a new window.
    ZelPlayerModeSettingsInline(bool autoLandscapeFullscreen,
                                std::shared_ptr<platform::ui::View> containerView,
                                std::shared_ptr<platform::ui::Window> appWindow = nullptr);

    /// The mode may switch to full screen when the device turns to landscape.
    bool autoLandscapeFullscreen = true;
    std::shared_ptr<platform::ui::Window> appWindow;
    std::shared_ptr<platform::ui::View> containerView;
};

/// The orientation policy of a presented player.
struct ZelPlayerModeSettingsPresentation {
    unsigned supportedInterfaceOrientation = platform::ui::maskAll;
    std::optional<platform::ui::InterfaceOrientation> startOrientation;
};

} // namespace zel
