/*
 * Answers hit tests with null until the root controller presents something, then leaves them to
 * the base window.
 */
#include "ZelPlayerWindow.hpp"

#include "zel/platform/ui/ViewController.hpp"

namespace zel {

std::shared_ptr<platform::ui::View> ZelPlayerWindow::hitTest(platform::ui::Point point) {
    auto root = rootViewController();
    if (!root || !root->presentedViewController())
        return nullptr;
    return Window::hitTest(point);
}

} // namespace zel
