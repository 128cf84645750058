#pragma once

// What a host application puts around an inline player, for the benchmarks that drive the
// whole component: a key window with a root view controller and a 16:9 container, and a
// config delegate that hands the key service the viewer's authorization.

#include "zel/ZelPlayer.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

#include <memory>
#include <string>
#include <utility>

namespace zel::bench {

struct HostWindow {
    platform::ui::ViewControllerPtr root = platform::ui::ViewController::create();
    platform::ui::WindowPtr window = platform::ui::Window::create();
    platform::ui::ViewPtr container = platform::ui::View::create();

    HostWindow() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        container->setFrame({0, 44, 375, 211});
        root->view()->addSubview(container);
    }

    /// Lets go of the controller and the window; the container stays for what is read after.
    void close() {
        root.reset();
        window.reset();
    }
};

/// A host of a protected stream hands the key service the viewer's authorization.
class KeyAuthorization : public ZelPlayerConfigDelegate {
public:
    explicit KeyAuthorization(std::string authorization)
        : authorization_(std::move(authorization)) {}

    std::shared_ptr<ZelPlayerConfig>
    playerConfig(ZelPlayer&, std::shared_ptr<ZelPlayerConfig> config) override {
        if (auto drm = config ? config->drm() : nullptr)
            drm->customData.insert_or_assign("authorization", authorization_);
        return config;
    }

private:
    std::string authorization_;
};

} // namespace zel::bench
