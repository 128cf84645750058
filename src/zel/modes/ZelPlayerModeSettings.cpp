/*
 * Completes the inline mode's settings so that they carry an application window even when the host
 * passes none: the key window, or else a new one.
 */
#include "zel/modes/ZelPlayerModeSettings.hpp"

#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/Window.hpp"

namespace zel {

ZelPlayerModeSettingsInline::ZelPlayerModeSettingsInline(bool autoLandscapeFullscreen,
                                                         platform::ui::ViewPtr containerView,
                                                         platform::ui::WindowPtr appWindow)
    : autoLandscapeFullscreen(autoLandscapeFullscreen), appWindow(std::move(appWindow)),
      containerView(std::move(containerView)) {
    // The parameter of the same name has been moved from, so the member must be named explicitly.
    if (!this->appWindow)
        this->appWindow = platform::ui::Application::shared().keyWindow();
    if (!this->appWindow)
        this->appWindow = platform::ui::Window::create();
}

} // namespace zel
