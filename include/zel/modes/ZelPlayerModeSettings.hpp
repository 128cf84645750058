#pragma once

#include "zel/platform/ui/Orientation.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/Window.hpp"

#include <memory>
#include <optional>

namespace zel {

/// What the inline mode needs from the host: its container view and application window.
struct ZelPlayerModeSettingsInline {
    /// The window defaults to the application's key window, else a new window.
    ZelPlayerModeSettingsInline(bool autoLandscapeFullscreen, platform::ui::ViewPtr containerView,
                                platform::ui::WindowPtr appWindow = nullptr);

    /// The mode may switch to full screen when the device turns to landscape.
    bool autoLandscapeFullscreen = true;
    platform::ui::WindowPtr appWindow;
    platform::ui::ViewPtr containerView;
};

/// The orientation policy of a presented player.
struct ZelPlayerModeSettingsPresentation {
    unsigned supportedInterfaceOrientation = platform::ui::maskAll;
    std::optional<platform::ui::InterfaceOrientation> startOrientation;
};

} // namespace zel
