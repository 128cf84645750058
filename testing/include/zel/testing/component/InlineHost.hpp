#pragma once

#include "zel/platform/ui/View.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

namespace zel::test {

/// What a host puts around an inline player: a key window with a root view controller and a
/// 16:9 container at the top of its view. Members go in the reverse of their making.
struct InlineHost {
    platform::ui::ViewControllerPtr root = platform::ui::ViewController::create();
    platform::ui::WindowPtr window = platform::ui::Window::create();
    platform::ui::ViewPtr container = platform::ui::View::create();

    InlineHost() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        container->setFrame({0, 0, 375, 211});
        root->view()->addSubview(container);
    }
};

} // namespace zel::test
