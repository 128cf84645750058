#pragma once

#include "CastTestSupport.hpp"

#include "zel/cast/ZelChromeCastDefaultExpandedController.hpp"
#include "zel/cast/ZelChromeCastDefaultMiniController.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/cast/ZelChromeCastWidgetController.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Window.hpp"

#include <string>
#include <vector>

namespace zel::test {

/// Writes each delegate call as its name.
class RecordingWidgetDelegate : public ZelChromeCastWidgetControllerDelegate {
public:
    std::vector<std::string> calls;
    void willShowMiniController() override { calls.push_back("willShowMini"); }
    void didShowMiniController() override { calls.push_back("didShowMini"); }
    void willHideMiniController() override { calls.push_back("willHideMini"); }
    void didHideMiniController() override { calls.push_back("didHideMini"); }
    void willShowExpandedController() override { calls.push_back("willShowExpanded"); }
    void didShowExpandedController() override { calls.push_back("didShowExpanded"); }
    void willHideExpandedController() override { calls.push_back("willHideExpanded"); }
    void didHideExpandedController() override { calls.push_back("didHideExpanded"); }
};

/// Casting started with a device "tv", a host window with a root controller whose view is the
/// host's content, and a widget controller that pushes the content up and presents the
/// expanded controller.
class CastWidgetTest : public CastTest {
protected:
    CastWidgetTest() {
        platform::ui::Application::shared().reset();
        hostController = platform::ui::ViewController::create();
        window = platform::ui::Window::create({0, 0, 375, 667});
        window->setRootViewController(hostController);
        window->makeKeyAndVisible();
        content = platform::ui::View::create({0, 0, 375, 667});
        window->addSubview(content);
        container = platform::ui::View::create({0, 500, 375, 80});
        window->addSubview(container);
    }
    ~CastWidgetTest() override {
        ZelChromeCastRotationRule::sharedInstance()->isExpandedControllerPresented = false;
        platform::ui::Application::shared().reset();
    }

    std::shared_ptr<ZelChromeCastWidgetSettings> pushUpAndPresent() {
        return ZelChromeCastWidgetSettings::create(
            ZelChromeCastMiniControllerSettings::pushUp(window, content),
            ZelChromeCastExpandedControllerSettings::present());
    }
    std::shared_ptr<ZelChromeCastWidgetSettings> addToContainer() {
        return ZelChromeCastWidgetSettings::create(
            ZelChromeCastMiniControllerSettings::addTo(container),
            ZelChromeCastExpandedControllerSettings::addTo(container));
    }
    /// Connects to "tv" and lets it report media of ours: every connection reports casting.
    void startCasting() {
        connect();
        tv->sendStatus(status(1));
        sim.runUntilIdle();
    }

    std::shared_ptr<platform::ui::ViewController> hostController;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> content;
    std::shared_ptr<platform::ui::View> container;
};

} // namespace zel::test
